#include <Zef/MainWindowHost.h>

namespace Zef
{

static MainWindowHost* s_host = nullptr;

MainWindowHost::~MainWindowHost()
{
    if (s_host == this)
        s_host = nullptr;
}

void MainWindowHost::bringForward(const QList<QWidget*>&)
{ }

void MainWindowHost::setHost(MainWindowHost* host)
{
    s_host = host;
}

MainWindowHost* MainWindowHost::host()
{
    return s_host;
}

} // namespace Zef
