// The web-service call against the stand-in service: how requests are formed, how
// replies end, transport faults, limits and certificates.
#include "CodedReplyServer.h"
#include "PeakMemory.h"
#include "StandinProcess.h"
#include "TestSupport.h"

#include <WebServiceCall.h>

#include <QSignalSpy>
#include <QSslConfiguration>
#include <QSslCertificate>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

#include <sys/resource.h>

namespace
{
// Issues the call and waits for its end; the number of finished() signals.
int finish(WebServiceCall& call, int ms = 30000)
{
    // The spy must exist before go(), because a call that cannot be issued emits finished() inside
    // go(). For the same reason the wait below is skipped when the call is no longer busy: no
    // further signal would come, and wait() would use up its whole time. A count of 0 means the
    // call did not end within ms.
    QSignalSpy finished(&call, &WebServiceCall::finished);
    call.go();
    if (call.isBusy())
        finished.wait(ms);
    return finished.count();
}

void prepare(WebServiceCall& call, const QString& url, const QString& method, WebServiceCall::Type type = WebServiceCall::GET,
             const QVariantMap& parameters = QVariantMap())
{
    // The calls in these tests mostly live on the stack and are read after finished().
    // Auto-delete, which is on by default, would delete such an object itself.
    call.setAutoDelete(false);
    call.setUrl(QUrl(url));
    call.setMethodName(method);
    call.setType(type);
    call.setParameters(parameters);
}

QVariantMap fault(const QString& method, const QString& kind, int delayMs = 0)
{
    return {{QStringLiteral("faults"),
             QVariantList {QVariantMap {{QStringLiteral("method"), method}, {QStringLiteral("kind"), kind},
                                        {QStringLiteral("delayMs"), delayMs}}}}};
}

// A loopback server that answers one request with a generated body of a result in
// Base64, never held whole: with a length header, chunked or with no length (then
// closed at its end), of a size or endless. An endless body stops by itself after
// 8 GiB or when the call lets go of the connection.
class BodyServer : public QTcpServer
{
public:
    // How the reader learns where the body ends: from the Content-Length, from the closing
    // zero-length chunk, or from the connection being closed.
    enum Form { Length, Chunked, NoLength };
    static constexpr qint64 Endless = -1;

    // A declared value of -2 stands for the real size, so the Content-Length header is true unless
    // a test asks for something else. It matters for the Length form alone.
    BodyServer(Form form, qint64 size, qint64 declared = -2) : m_form(form), m_size(size), m_declared(declared)
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            QTcpSocket* socket = nextPendingConnection();
            // Buffer and flag belong to one connection. The lambda's shared pointers keep them
            // alive as long as the socket's connection to it exists, so they need no separate
            // clean-up.
            auto request = std::make_shared<QByteArray>();
            auto answered = std::make_shared<bool>(false);
            connect(socket, &QTcpSocket::readyRead, socket, [this, socket, request, answered] {
                *request += socket->readAll();
                // The request head may arrive in several pieces, so the answer waits for the blank
                // line that ends it. The flag keeps later data from starting a second answer on
                // the same socket.
                if (*answered || !request->contains("\r\n\r\n"))
                    return;
                *answered = true;
                answer(socket);
            });
            // Each time the socket has passed bytes on, more() tops the queue up. This is what
            // drives a body far larger than the memory it may use.
            connect(socket, &QTcpSocket::bytesWritten, socket, [this, socket] { more(socket); });
        });
    }
    // Body bytes queued so far. Chunk-size lines and response headers are not counted, and bytes
    // still waiting in the socket's buffer are.
    qint64 sent() const { return m_sent; }

private:
    void answer(QTcpSocket* socket)
    {
        QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n";
        if (m_form == Length)
            head += "Content-Length: " + QByteArray::number(m_declared == -2 ? m_size : m_declared) + "\r\n";
        else if (m_form == Chunked)
            head += "Transfer-Encoding: chunked\r\n";
        head += "Connection: close\r\n\r\n";
        socket->write(head);
        // more() does nothing before this is set, so no body byte can go ahead of the headers.
        m_started = true;
        more(socket);
    }

    // Keeps a few MiB queued until the body is out.
    void more(QTcpSocket* socket)
    {
        if (!m_started || m_done)
            return;
        // The prefix has 38 characters and the suffix 3. A body of size bytes therefore carries
        // size - 41 characters of 'A', the length that checkEnd() expects.
        static const QByteArray prefix = R"({"code":"SUCCESS","result":{"base64":")";
        static const QByteArray suffix = R"("}})";
        static const QByteArray block(1 << 20, 'A');
        // The server runs in the same process whose peak memory is measured, so its queue has to
        // stay small. A piece of at most 1 MiB is added while less than 4 MiB wait, which keeps
        // the queue below about 5 MiB.
        while (socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() < (4 << 20)) {
            QByteArray piece;
            if (m_sent == 0)
                piece = prefix;
            // The 'A's still missing, with room kept for the suffix. For a size of 100 the first
            // round has 100 - 3 - 0 - 38 = 59, which brings m_sent to 97. The second round has 0
            // left, adds the 3 characters of the suffix and ends at exactly 100. An endless body
            // has a constant here and is ended by m_sent alone.
            const qint64 left = m_size == Endless ? qint64(8) << 30 : m_size - suffix.size() - m_sent - piece.size();
            if (left <= 0 || m_sent >= (qint64(8) << 30)) {
                // An endless body gets no suffix, so its JSON stays unfinished even when the
                // server stops by itself.
                piece += suffix.left(int(m_size == Endless ? 0 : m_size - m_sent - piece.size()));
                m_done = true;
            } else {
                // The prefix counts towards the first piece, so that piece too is at most 1 MiB.
                piece += block.left(int(qMin<qint64>(left, block.size() - piece.size())));
            }
            // Counted before the framing is put around the piece, because the sizes in the tests
            // are those of the decoded body.
            m_sent += piece.size();
            // A chunk is its size in hexadecimal, the data and a line end: a full piece of 1 MiB
            // starts with "100000". The last one is followed by the zero-length chunk that ends
            // the body.
            if (m_form == Chunked)
                piece = QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n" + (m_done ? "0\r\n\r\n" : "");
            if (socket->write(piece) < 0)
                return;
            if (m_done) {
                // disconnectFromHost() closes after the queued bytes are written, and for a body
                // without a length this close marks the end. An endless body without a length is
                // left open, so the call has to end by its own cap and cannot lean on a close.
                if (m_form != NoLength || m_size != Endless)
                    socket->disconnectFromHost();
                return;
            }
        }
    }

    Form m_form;
    qint64 m_size;
    qint64 m_declared;
    qint64 m_sent = 0;
    bool m_started = false;
    bool m_done = false;
};
} // namespace

class TestWebServiceCall : public QObject
{
    Q_OBJECT

    StandinProcess m_standin;
    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        if (!StandinProcess::available())
            QFAIL("the stand-in service is not built");
        ZefTest::writeFile(m_dir.path(), "key", "the-key\n");
        QVERIFY2(m_standin.start({"--key-file", m_dir.filePath("key"), "--store", m_dir.filePath("store")}),
                 qPrintable(m_standin.error()));
        if (underMemoryLimit()) {
            // what the process has, and that much more
            const qint64 kb = ZefTest::statusKb("VmSize:") + qEnvironmentVariableIntValue("TARVEL_WS_ADDRESS_SPACE_MB") * 1024;
            rlimit limit {rlim_t(kb) * 1024, rlim_t(kb) * 1024};
            QCOMPARE(setrlimit(RLIMIT_AS, &limit), 0);
        }
        // the test CA, trusted by this process only
        QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
        // The list is empty when no certificates were made. Calls over plain http need none, so
        // the setup goes on and certificates() skips its rows.
        const QList<QSslCertificate> ca = QSslCertificate::fromPath(StandinProcess::certificates() + "/ca.pem");
        if (!ca.isEmpty()) {
            conf.addCaCertificates(ca);
            QSslConfiguration::setDefaultConfiguration(conf);
        }
    }

    // Qt Test runs this before each test function and each data row. A fault left unused or
    // requests logged by one row therefore do not reach the next, and tests can expect a log of
    // exactly one entry.
    void init() { m_standin.reset(); }

    // Qt Test takes private slots that return void and have no parameters as tests. The helpers in
    // this section return a value or take parameters, and a new one must do the same or it would
    // be run as a test.
    static bool underMemoryLimit() { return qEnvironmentVariableIsSet("TARVEL_WS_ADDRESS_SPACE_MB"); }
    // Recognises the error by the end of its message, so the wording here must follow that of the
    // call.
    static bool outOfMemory(const WebServiceCall& call)
    {
        return call.error().message.endsWith(" bytes could not be held in memory");
    }

    // A result download from the server with this cap: how far the peak rose (kB), -1
    // when the call did not end once within 60 s.
    static qint64 download(WebServiceCall& call, const QTcpServer& server, qint64 cap, qint64* ms)
    {
        prepare(call, QString("http://127.0.0.1:%1/api").arg(server.serverPort()), "solverResult");
        call.setMaximumReplySize(cap);
        call.setTimeout(10000);
        // The peak starts anew for each download, so VmHWM at the end speaks for this one and not
        // for a larger row before it. The growth is counted from the resident size at this moment,
        // and includes what the server in this process holds.
        resetPeak();
        const qint64 before = ZefTest::statusKb("VmRSS:");
        QElapsedTimer clock;
        clock.start();
        const int ends = finish(call, 60000);
        *ms = clock.elapsed();
        // Any number of ends but one counts as a failure, so a call that never finishes and one
        // that finishes twice both give -1.
        return ends == 1 ? ZefTest::statusKb("VmHWM:") - before : -1;
    }

    // The end a row expects: a result of size bytes in Base64 'A's, held as bytes (never a
    // text of twice its size), or an error starting so. Under an address space limit a
    // large body ends in the call's error instead, and others may.
    static void checkEnd(const WebServiceCall& call, qint64 size, const QString& error)
    {
        // Under the limit a good body above 512 MiB has to fail for lack of memory, and arriving
        // whole would fail the row. Smaller bodies and rows that expect another error may run out
        // of memory as well, which the empty branch below accepts.
        if (underMemoryLimit() && error.isEmpty() && size > (qint64(512) << 20)) {
            QVERIFY2(outOfMemory(call), qPrintable(call.errorString()));
        } else if (underMemoryLimit() && outOfMemory(call)) {
        } else if (error.isEmpty()) {
            QVERIFY2(!call.hasError(), qPrintable(call.errorString()));
            const QVariant base64 = call.result().value("base64");
            // The type is checked before the value because toByteArray() would convert a QString
            // without complaint and hide that the data was held as UTF-16.
            QCOMPARE(base64.type(), QVariant::ByteArray);
            const QByteArray bytes = base64.toByteArray();
            // The 41 bytes are the JSON around the value, 38 before it and 3 after.
            QCOMPARE(qint64(bytes.size()), size - 41);
            QVERIFY(bytes.startsWith("AAAA") && bytes.endsWith("AAAA"));
        } else {
            QVERIFY2(call.error().message.startsWith(error), qPrintable(call.errorString()));
            QVERIFY(call.result().isEmpty());
        }
    }
    // The result cap; the sanitizer tree takes a smaller one.
    static qint64 resultLimit()
    {
        return qEnvironmentVariableIsSet("TARVEL_SANITIZED") ? qint64(128) << 20 : WebServiceCall::ResultMaximumReplySize;
    }

    // The pure parts: the query and the reading of replies.
    void queryEncoding()
    {
        // QVariantMap keeps its keys sorted, so procid comes first in the query though it is
        // listed second here.
        QCOMPARE(WebServiceCall::encodeQuery({{"resultKind", "out.dat"}, {"procid", 7}}),
                 QByteArray("procid=7&resultKind=out.dat"));
        // Characters with a meaning in a query are escaped. An open '+' could be read as a space,
        // '&' would start another parameter and '#' would end the query. The space becomes %20 and
        // not '+'.
        QCOMPARE(WebServiceCall::encodeQuery({{"v", "a+b&c=d #"}}), QByteArray("v=a%2Bb%26c%3Dd%20%23"));
        QCOMPARE(WebServiceCall::encodeQuery({}), QByteArray());
    }

    // An empty code column stands for success. Rows with an error leave resultName empty, since a
    // failed reply must give no result even where its body has one.
    void replies_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("resultName"); // the result's "name", when no error
        QTest::newRow("success") << 200 << QByteArray(R"({"code":"SUCCESS","result":{"name":"x"}})") << "" << "" << "x";
        QTest::newRow("success without result") << 200 << QByteArray(R"({"code":"SUCCESS"})") << "" << "" << "";
        // A result that is no object does not make the reply an error: the call succeeds with an
        // empty result.
        QTest::newRow("result not an object") << 200 << QByteArray(R"({"code":"SUCCESS","result":[1]})") << "" << "" << "";
        QTest::newRow("error code") << 200 << QByteArray(R"({"code":"E_KEY","msg":"bad key"})") << "E_KEY" << "bad key" << "";
        // The code is compared with its case, so "success" is an error whose code is passed on as
        // it came, and the result in the body is dropped.
        QTest::newRow("case counts") << 200 << QByteArray(R"({"code":"success","result":{"name":"x"}})") << "success" << "" << "";
        // A message without a code is kept and gets the general code. Without either, as in the
        // next rows, a fixed message is used.
        QTest::newRow("no code, a message") << 200 << QByteArray(R"({"msg":"broken"})") << "E_WEBSERVICE" << "broken" << "";
        QTest::newRow("no code") << 200 << QByteArray(R"({"result":{"name":"x"}})") << "E_WEBSERVICE"
                                 << "Invalid response: no code" << "";
        QTest::newRow("empty code") << 200 << QByteArray(R"({"code":"","result":{}})") << "E_WEBSERVICE"
                                    << "Invalid response: no code" << "";
        QTest::newRow("empty body") << 200 << QByteArray() << "E_WEBSERVICE" << "Received empty response!" << "";
        QTest::newRow("no object") << 200 << QByteArray("[1,2]") << "E_WEBSERVICE" << "Received empty response!" << "";
        // The length is given because a QByteArray made from a plain C string would stop at the
        // zero byte: 18 characters of JSON, the zero and 7 of garbage make 26. Reading must end at
        // the zero, or the garbage would spoil the JSON.
        QTest::newRow("cut at a zero byte") << 200 << QByteArray("{\"code\":\"SUCCESS\"}\0garbage", 26) << "" << "" << "";
        QTest::newRow("UTF-8") << 200 << QByteArray("{\"code\":\"SUCCESS\",\"result\":{\"name\":\"\xc3\xa9\"}}") << ""
                               << "" << QString::fromUtf8("\xc3\xa9");
        // A lone byte E9 is not valid UTF-8, so the text is read as Latin-1, where it is an
        // accented e.
        QTest::newRow("Latin-1 when no UTF-8") << 200 << QByteArray("{\"code\":\"E\",\"msg\":\"\xe9\"}") << "E"
                                               << QString::fromLatin1("\xe9") << "";
        // The escaped tab keeps this string from counting as a plain one, so all of it falls under
        // the limit for text. The 41 bytes added to it are 36 up to the opening quote of the value
        // and 5 after the x's: the two of the escape, the quote and two braces.
        QTest::newRow("text past its limit") << 200
                                             << "{\"code\":\"SUCCESS\",\"result\":{\"name\":\""
                                                    + QByteArray(int(WebServiceCall::MaximumTextSize), 'x') + "\\t\"}}"
                                             << "E_NETWORK"
                                             << QString("The reply's %1 bytes of JSON text besides its long plain strings "
                                                        "exceed the maximum reply size of 67108864 bytes (64 MiB) for such "
                                                        "text")
                                                    .arg(WebServiceCall::MaximumTextSize + 41)
                                             << "";
        // An escaped slash, in contrast to the tab above, is allowed in a long plain string. It
        // must still be decoded, so the value ends in "/x".
        QTest::newRow("long plain string: bytes") << 200
                                                  << "{\"code\":\"SUCCESS\",\"result\":{\"name\":\""
                                                         + QByteArray(70000, 'A') + "\\/x\"}}"
                                                  << "" << "" << QString(70000, 'A') + "/x";
        // A key of the same length must not be mistaken for a long value. replies() looks this key
        // up by its full name as well.
        QTest::newRow("long key") << 200
                                  << "{\"code\":\"SUCCESS\",\"result\":{\"" + QByteArray(70000, 'k')
                                         + "\":1,\"name\":\"" + QByteArray(70000, 'v') + "\"}}"
                                  << "" << "" << QString(70000, 'v');
        // Base64 broken into lines: each group is 8 bytes in the JSON and 6 characters once its
        // two escapes are decoded, so 80000 bytes become 60000 characters.
        QTest::newRow("long string in lines") << 200
                                              << "{\"code\":\"SUCCESS\",\"result\":{\"name\":\""
                                                     + QByteArray("QUJD\\r\\n").repeated(10000) + "\"}}"
                                              << "" << "" << QString("QUJD\r\n").repeated(10000);
        // The status decides before the body does: a redirect is an error even with a SUCCESS
        // body.
        QTest::newRow("redirect") << 302 << QByteArray(R"({"code":"SUCCESS"})") << "E_NETWORK"
                                  << "Redirect to http://elsewhere/api not followed" << "";
    }

    void replies()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, code);
        QFETCH(QString, message);
        QFETCH(QString, resultName);
        // No network is involved. The same redirect target is passed for each row, and the rows
        // with status 200 show that it then has no effect.
        const WebServiceCall::Outcome outcome = WebServiceCall::interpretReply(status, "http://elsewhere/api", body);
        QCOMPARE(outcome.error.code, code);
        QCOMPARE(outcome.error.message, message);
        QCOMPARE(outcome.result.value("name").toString(), resultName);
        if (QByteArray(QTest::currentDataTag()) == "long key")
            QCOMPARE(outcome.result.value(QString(70000, 'k')).toInt(), 1);
        if (!code.isEmpty())
            QVERIFY(outcome.result.isEmpty());
    }

    void requestForming_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QVariantMap>("parameters");
        QTest::addColumn<int>("queryItems");
        QTest::addColumn<int>("bodySize");
        QTest::newRow("GET with parameters") << int(WebServiceCall::GET) << "solverResult"
                                             << QVariantMap {{"procid", 7}, {"resultKind", "out.dat"}} << 2 << 0;
        QTest::newRow("GET keeps every character") << int(WebServiceCall::GET) << "solverStatus"
                                                   << QVariantMap {{"procid", "a+b&c=d #"}} << 1 << 0;
        // The 38 bytes are the compact JSON of the two parameters, 18 up to the end of the first
        // value and 20 from the comma to the closing brace. A change in the JSON's spacing would
        // show here.
        QTest::newRow("POST: no query") << int(WebServiceCall::POST) << "runSolver"
                                        << QVariantMap {{"cfbase64", "QQ=="}, {"note", "a+b&c=d #"}} << 0 << 38;
        // An empty parameter map is still sent as an object, the two bytes "{}".
        QTest::newRow("POST without parameters") << int(WebServiceCall::POST) << "runSolver" << QVariantMap() << 0 << 2;
    }

    void requestForming()
    {
        QFETCH(int, type);
        QFETCH(QString, method);
        QFETCH(QVariantMap, parameters);
        QFETCH(int, queryItems);
        QFETCH(int, bodySize);
        WebServiceCall call;
        prepare(call, m_standin.url(), method, WebServiceCall::Type(type), parameters);
        QCOMPARE(finish(call), 1);
        // The log is the service's own view of the request, so this checks what arrived and not
        // what the call believes it sent.
        const QVariantList log = m_standin.log();
        QCOMPARE(log.size(), 1);
        const QVariantMap entry = log.first().toMap();
        QCOMPARE(entry.value("path").toString(), "/api/" + method);
        QCOMPARE(entry.value("http").toString(), type == WebServiceCall::GET ? "GET" : "POST");
        QCOMPARE(entry.value("queryItems").toInt(), queryItems);
        QCOMPARE(entry.value("bodySize").toInt(), bodySize);
        QVariantMap sent = entry.value("params").toMap();
        QVariantMap expected;
        // The log holds values as text and gives Base64 by its length: 7 is expected as "7", and
        // "QQ==" as "<4 characters>".
        for (auto it = parameters.cbegin(); it != parameters.cend(); ++it)
            expected.insert(it.key(), it.key().endsWith("base64") ? QString("<%1 characters>").arg(it.value().toString().size())
                                                                  : it.value().toString());
        QCOMPARE(sent, expected);
    }

    // How the stand-in's replies end the call, through the network layer.
    void envelope_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("errorString"); // empty: success
        QTest::newRow("success") << "" << "";
        QTest::newRow("SUCCESS without result") << "noresult" << "";
        QTest::newRow("empty body") << "empty" << "E_WEBSERVICE: Received empty response!";
        QTest::newRow("no code") << "nocode" << "E_WEBSERVICE: Invalid response: no code";
        QTest::newRow("error code") << "error" << "E_STANDIN: Scripted failure of solverVersion";
    }

    void envelope()
    {
        QFETCH(QString, kind);
        QFETCH(QString, errorString);
        // The first row scripts nothing and gets the service's real answer.
        if (!kind.isEmpty())
            m_standin.control(fault("solverVersion", kind));
        WebServiceCall call;
        prepare(call, m_standin.url(), "solverVersion");
        QSignalSpy started(&call, &WebServiceCall::started);
        QCOMPARE(finish(call), 1);
        QCOMPARE(started.count(), 1);
        QVERIFY(!call.isBusy());
        QCOMPARE(call.hasError(), !errorString.isEmpty());
        if (errorString.isEmpty()) {
            // A SUCCESS without a result must leave the result empty, so the name is expected only
            // in the row without a fault.
            QCOMPARE(call.result().value("solver_name").toString(), kind.isEmpty() ? QString("Tarvel Solver") : QString());
        } else {
            QCOMPARE(call.errorString(), errorString);
            QVERIFY(call.result().isEmpty());
        }
    }

    void faults_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("delayMs");
        QTest::addColumn<int>("timeout");
        QTest::addColumn<int>("deadline");
        QTest::addColumn<QString>("part"); // of the error message
        QTest::newRow("503 with a SUCCESS body") << "503" << 0 << 30000 << 300000 << "Server replied 503";
        // The message depends on how the connection broke, so the part is empty. Every text
        // contains it, and just the error code is checked.
        QTest::newRow("closed mid-reply") << "close" << 0 << 30000 << 300000 << "";
        // This row and the next hold the reply back for 3000 ms. The limit set to 1000 ms has to
        // end the call, while the other is too long to play a part, and the message must name the
        // right one.
        QTest::newRow("past the timeout") << "delay" << 3000 << 1000 << 300000 << "timeout";
        QTest::newRow("past the deadline") << "delay" << 3000 << 30000 << 1000 << "deadline";
        QTest::newRow("1 GiB declared") << "huge" << 0 << 30000 << 300000 << "maximum reply size";
    }

    void faults()
    {
        QFETCH(QString, kind);
        QFETCH(int, delayMs);
        QFETCH(int, timeout);
        QFETCH(int, deadline);
        QFETCH(QString, part);
        m_standin.control(fault("solverStatus", kind, delayMs));
        WebServiceCall call;
        // The value is chosen to be found again: it travels in the query, and the check below
        // makes sure that no error text quotes the URL with it.
        prepare(call, m_standin.url(), "solverStatus", WebServiceCall::GET, {{"procid", "secret-procid"}});
        call.setTimeout(timeout);
        call.setDeadline(deadline);
        // The peak is not reset here, so only growth beyond the highest peak so far is seen. That
        // is enough to notice a buffer of the declared 1 GiB.
        const qint64 peakBefore = ZefTest::statusKb("VmHWM:");
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(finish(call), 1);
        QCOMPARE(call.error().code, QString("E_NETWORK"));
        QVERIFY2(call.error().message.contains(part), qPrintable(call.errorString()));
        // parameters never reach the message
        QVERIFY2(!call.errorString().contains("secret"), qPrintable(call.errorString()));
        QVERIFY(call.result().isEmpty());
        // The call has to end before the delayed reply would have come, or its limit was not what
        // ended it.
        if (kind == "delay")
            QVERIFY2(clock.elapsed() < delayMs, qPrintable(QString::number(clock.elapsed())));
        // The service declares 1 GiB. Reserving memory for it up front would show as a rise far
        // above these 100 MiB.
        if (kind == "huge")
            QVERIFY2(ZefTest::statusKb("VmHWM:") - peakBefore < 100 * 1024,
                     qPrintable(QString::number(ZefTest::statusKb("VmHWM:") - peakBefore)));
    }

    // cancel() ends a call that would wait 10 s at once, its reply dropped; the next
    // call works. A large reply read on its own thread is cancelled as well.
    void cancel()
    {
        m_standin.control(fault("solverVersion", "delay", 10000));
        WebServiceCall call;
        prepare(call, m_standin.url(), "solverVersion");
        QSignalSpy finished(&call, &WebServiceCall::finished);
        QElapsedTimer clock;
        // goAndWait() does not return until the call ends, so this timer can fire only because it
        // lets events run meanwhile. The clock starts with the cancel and times the ending alone.
        QTimer::singleShot(200, &call, [&] {
            clock.start();
            call.cancel();
        });
        call.goAndWait();
        // An invalid clock means that the call ended before the cancel ran, and the time below
        // would then mean nothing.
        QVERIFY(clock.isValid());
        QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(finished.count(), 1);
        QVERIFY(call.isCancelled() && !call.isBusy());
        QCOMPARE(call.error().code, WebServiceCall::CancelledCode);
        call.cancel(); // nothing in flight: nothing happens
        QCOMPARE(finished.count(), 1);
        // The scripted fault went with the first request, so this one gets the real answer. It
        // also shows that the cancelled state does not stick to a call that is issued again.
        QCOMPARE(finish(call), 1);
        QVERIFY2(!call.hasError(), qPrintable(call.errorString()));
        QCOMPARE(call.result().value("solver_name").toString(), QString("Tarvel Solver"));
    }

    // A compressed reply is bounded by its decoded size: a bomb of a few MB ends with the
    // cap's message as the decoded bytes pass the cap, holding no more than the cap; a
    // good one near the cap arrives whole; a cut or unknown coding is named.
    void codedReplies_data()
    {
        const qint64 result = resultLimit();
        const qint64 usual = WebServiceCall::DefaultMaximumReplySize;
        QTest::addColumn<int>("coding");
        QTest::addColumn<qint64>("size"); // decoded; CodedReplyServer::Endless
        QTest::addColumn<bool>("cut");
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<qint64>("cap");
        QTest::addColumn<QString>("error"); // the start of the message; empty: the result arrives
        const QString past = QStringLiteral("The reply of at least ");
        const qint64 endless = CodedReplyServer::Endless;
        // The message names the cap plus one: decoding stops at the first byte that does not fit,
        // and the full size stays unknown.
        QTest::newRow("gzip bomb, usual cap") << int(CodedReplyServer::Gzip) << endless << false << QByteArray() << usual
                                              << past + QString::number(usual + 1) + " bytes after decoding";
        QTest::newRow("deflate bomb, result cap") << int(CodedReplyServer::Zlib) << endless << false << QByteArray()
                                                  << result << past + QString::number(result + 1) + " bytes after decoding";
        QTest::newRow("raw deflate bomb, usual cap") << int(CodedReplyServer::RawDeflate) << endless << false << QByteArray()
                                                     << usual << past;
        // One MiB below the cap, so the whole result has to arrive with hardly any room to spare.
        QTest::newRow("gzip near the result cap") << int(CodedReplyServer::Gzip) << result - (1 << 20) << false
                                                  << QByteArray() << result << "";
        QTest::newRow("deflate within the usual cap") << int(CodedReplyServer::Zlib) << (qint64(40) << 20) << false
                                                      << QByteArray() << usual << "";
        QTest::newRow("raw deflate, small") << int(CodedReplyServer::RawDeflate) << qint64(100000) << false << QByteArray()
                                            << usual << "";
        // The decoded size is within the cap, so the missing end of the stream is the only thing
        // wrong. A partial result must not pass for a whole one.
        QTest::newRow("gzip cut before its end") << int(CodedReplyServer::Gzip) << (qint64(20) << 20) << true << QByteArray()
                                                 << usual << "The reply's gzip coding is broken: its stream ends early";
        // The name replaces the one in the header, so the call is told "br", which its
        // Accept-Encoding does not offer.
        QTest::newRow("a coding not asked for") << int(CodedReplyServer::Gzip) << qint64(100000) << false << QByteArray("br")
                                                << usual << "The reply's content coding \"br\" was not asked for";
    }
    void codedReplies()
    {
        QFETCH(int, coding);
        QFETCH(qint64, size);
        QFETCH(bool, cut);
        QFETCH(QByteArray, name);
        QFETCH(qint64, cap);
        QFETCH(QString, error);
        CodedReplyServer server(CodedReplyServer::Coding(coding), size, cut, name);
        QVERIFY(server.listen(QHostAddress::LocalHost));
        WebServiceCall call;
        qint64 ms = 0;
        const qint64 grown = download(call, server, cap, &ms);
        QVERIFY(grown >= 0);
        // The exact header is checked because the call decodes by itself and must ask for just the
        // codings it can undo.
        QVERIFY2(server.request().contains("\r\nAccept-Encoding: gzip, deflate\r\n"), qPrintable(call.errorString()));
        checkEnd(call, size, error);
        // A failed check inside checkEnd() returns from that function only, so the test has to
        // stop itself here.
        if (QTest::currentTestFailed())
            return;
        // For the usual cap of 64 MiB the bound is 65536 + 49152 = 114688 kB. Under the sanitizers
        // no figure is checked, since they keep freed memory for a while.
        if (!qEnvironmentVariableIsSet("TARVEL_SANITIZED"))
            QVERIFY2(grown < cap / 1024 + 48 * 1024, qPrintable(QString("%1 kB").arg(grown)));
        qInfo("%s: %lld ms, %lld kB sent, peak +%lld MB", QTest::currentDataTag(), ms, server.sent() >> 10, grown >> 10);
    }

    // A chunked reply whose chunk-size line never ends, sent all the time (1 MB/s): the
    // call names the broken framing, holding no more than a fixed amount meanwhile. The
    // network layer reads such a line a byte at a time without a pause, holding up every
    // call, until the service stops; then the next call goes as usual.
    void endlessChunkSizeLine()
    {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        qint64 sent = 0;
        QTimer pace;
        QPointer<QTcpSocket> peer;
        // 20 KiB every 20 ms make the 1 MB/s. 'f' is a hexadecimal digit, so the line stays a
        // well-formed beginning of a chunk size and gives no reason to refuse it early. The queue
        // is bounded, because a reader that stops would otherwise let it grow in this process.
        connect(&pace, &QTimer::timeout, &server, [&] {
            if (peer && peer->state() == QAbstractSocket::ConnectedState && peer->bytesToWrite() < (64 << 10))
                sent += peer->write(QByteArray(20 << 10, 'f'));
        });
        connect(&server, &QTcpServer::newConnection, &server, [&] {
            QTcpSocket* socket = server.nextPendingConnection();
            connect(socket, &QTcpSocket::readyRead, socket, [socket, &peer, &pace] {
                socket->readAll();
                // The first connection is the one that is fed. Whatever else arrives is read and
                // dropped.
                if (peer)
                    return;
                peer = socket;
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n");
                pace.start(20);
            });
        });
        WebServiceCall call;
        prepare(call, QString("http://127.0.0.1:%1/api").arg(server.serverPort()), "solverVersion");
        call.setTimeout(3000);
        resetPeak();
        const qint64 before = ZefTest::statusKb("VmRSS:");
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(finish(call, 30000), 1);
        const qint64 grown = ZefTest::statusKb("VmHWM:") - before;
        qInfo("%lld ms, %lld kB sent, peak +%lld MB", clock.elapsed(), sent >> 10, grown >> 10);
        // Bytes arrive the whole time, yet the call must report 3 s without data: its timeout
        // counts what comes out of the chunked framing, and here nothing does.
        QCOMPARE(call.errorString(), QString("E_NETWORK: No data for 3 s: the call's timeout (the reply's chunked framing "
                                             "gave no chunk after its headers: it is broken, or the service stalled)"));
        if (!qEnvironmentVariableIsSet("TARVEL_SANITIZED"))
            QVERIFY2(grown < 48 * 1024, qPrintable(QString("%1 kB").arg(grown)));
        // the service stops: the next call goes as usual
        pace.stop();
        QVERIFY(peer);
        // abort() drops the connection at once with the queued bytes, where a normal close would
        // first try to send them.
        peer->abort();
        WebServiceCall next;
        prepare(next, m_standin.url(), "solverVersion");
        clock.start();
        QCOMPARE(finish(next), 1);
        qInfo("the next call: %lld ms", clock.elapsed());
        QVERIFY2(!next.hasError(), qPrintable(next.errorString()));
    }

    // A cancel while a bomb expands ends the call at once and gives its memory back.
    void cancelWhileDecoding()
    {
        CodedReplyServer server(CodedReplyServer::Gzip, CodedReplyServer::Endless);
        QVERIFY(server.listen(QHostAddress::LocalHost));
        WebServiceCall call;
        prepare(call, QString("http://127.0.0.1:%1/api").arg(server.serverPort()), "solverResult");
        call.setMaximumReplySize(resultLimit());
        resetPeak();
        const qint64 before = ZefTest::statusKb("VmRSS:");
        QSignalSpy finished(&call, &WebServiceCall::finished);
        call.go();
        // well into the expansion
        const qint64 into = resultLimit() / 1024 / 4;
        // Waiting stops as well when the call ends early, so the next line can show its error
        // instead of a bare time-out.
        QTRY_VERIFY_WITH_TIMEOUT(ZefTest::statusKb("VmRSS:") - before > into || !finished.isEmpty(), 30000);
        QVERIFY2(finished.isEmpty(), qPrintable(call.errorString()));
        call.cancel();
        // No events run between the cancel and this check, so cancel() must emit finished() before
        // it returns.
        QCOMPARE(finished.count(), 1);
        QVERIFY(call.isCancelled());
        QElapsedTimer clock;
        clock.start();
        // Memory may be given back with a short delay, as decoding has to stop first, so the test
        // polls for up to 2 s.
        QTRY_VERIFY2_WITH_TIMEOUT(ZefTest::statusKb("VmRSS:") - before < 32 * 1024,
                                  qPrintable(QString("%1 kB held").arg(ZefTest::statusKb("VmRSS:") - before)), 2000);
        const qint64 back = clock.elapsed();
        const qint64 sentAtCancel = server.sent();
        QTest::qWait(300);
        // nothing more is taken from the service
        QVERIFY2(server.sent() - sentAtCancel < (4 << 20), qPrintable(QString::number(server.sent() - sentAtCancel)));
        qInfo("memory back %lld ms after the cancel", back);
    }

    // The reply sizes near the result cap where memory is not overcommitted (an address
    // space limit): each ends in the call's error or its result, never in an abort.
    void underAddressSpaceLimit()
    {
        if (qEnvironmentVariableIsSet("TARVEL_SANITIZED"))
            QSKIP("the sanitizers' shadow memory needs more address space than the limit leaves");
        // The variable is set in the child, which must not start a child of its own.
        if (underMemoryLimit())
            QSKIP("in the child");
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Read by initTestCase(), which allows 700 MiB on top of the address space the process
        // then has.
        env.insert("TARVEL_WS_ADDRESS_SPACE_MB", "700");
        child.setProcessEnvironment(env);
        // Both outputs come in one stream, so the failure text below shows warnings next to the
        // results.
        child.setProcessChannelMode(QProcess::MergedChannels);
        // Each argument names a test function and one of its data rows. Renaming one of these rows
        // means changing it here too.
        child.start(QCoreApplication::applicationFilePath(),
                    {"replySizes:exactly the result cap", "replySizes:a byte past the result cap, declared",
                     "replySizes:endless chunked, result cap", "codedReplies:gzip near the result cap",
                     "codedReplies:deflate bomb, result cap"});
        QVERIFY(child.waitForStarted(10000));
        const bool ended = child.waitForFinished(90000);
        const QString out = QString::fromLocal8Bit(child.readAll());
        if (!ended)
            child.kill();
        QVERIFY2(ended, qPrintable(out.right(2000)));
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, qPrintable(out.right(3000)));
        // The 5 rows and the calls of initTestCase() and cleanupTestCase(), which Qt Test counts
        // as well, make 7. Checking the total also catches a child that ended well without running
        // them.
        QVERIFY2(out.contains("Totals: 7 passed, 0 failed"), qPrintable(out.right(3000)));
    }

    // A reply of 70 MiB: past the usual cap, within the one of result downloads.
    void resultCap_data()
    {
        QTest::addColumn<qint64>("cap");
        QTest::addColumn<QString>("error"); // the end of the message; empty: the result arrives
        QTest::newRow("usual cap") << WebServiceCall::DefaultMaximumReplySize
                                   << "exceeds the maximum reply size of 67108864 bytes (64 MiB)";
        QTest::newRow("result cap") << WebServiceCall::ResultMaximumReplySize << "";
    }
    void resultCap()
    {
        QFETCH(qint64, cap);
        QFETCH(QString, error);
        // 73400320 bytes, above the usual cap of 67108864.
        const int size = 70 << 20;
        const QByteArray body = "{\"code\":\"SUCCESS\",\"result\":{\"base64\":\"" + QByteArray(size, 'A') + "\"}}";
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        // answered once the whole request is read: a close with unread bytes resets the connection
        connect(&server, &QTcpServer::newConnection, &server, [&] {
            QTcpSocket* socket = server.nextPendingConnection();
            auto request = std::make_shared<QByteArray>();
            connect(socket, &QTcpSocket::readyRead, socket, [&body, socket, request] {
                *request += socket->readAll();
                // Once answered, the buffer is cleared and no longer contains the blank line, so
                // the body is written a single time.
                if (!request->contains("\r\n\r\n") || request->isNull())
                    return;
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n"
                              "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n");
                socket->write(body);
                socket->disconnectFromHost();
                *request = QByteArray(); // answered
            });
        });
        WebServiceCall call;
        prepare(call, QString("http://127.0.0.1:%1/api").arg(server.serverPort()), "solverResult");
        call.setMaximumReplySize(cap);
        QCOMPARE(finish(call), 1);
        if (error.isEmpty()) {
            QVERIFY2(!call.hasError(), qPrintable(call.errorString()));
            QCOMPARE(call.result().value("base64").toString().size(), size);
        } else {
            QVERIFY2(call.error().message.endsWith(error), qPrintable(call.errorString()));
        }
    }

    // Every reply form ends in a result or the cap's message, with no more held than
    // the cap: the exact cap decodes; past it, with a length, without one, or without
    // an end, the call refuses as soon as the bytes pass the cap. The sanitizer tree
    // takes a smaller cap for the result calls.
    void replySizes_data()
    {
        const qint64 result = resultLimit();
        const qint64 usual = WebServiceCall::DefaultMaximumReplySize;
        QTest::addColumn<int>("form");
        QTest::addColumn<qint64>("size");     // of the body; BodyServer::Endless
        QTest::addColumn<qint64>("declared"); // Content-Length (-2: the size)
        QTest::addColumn<qint64>("cap");
        QTest::addColumn<QString>("error");   // the start of the message; empty: the result arrives
        const QString past = QStringLiteral("The reply of ");
        QTest::newRow("exactly the result cap") << int(BodyServer::Length) << result << qint64(-2) << result << "";
        // The chunk-size lines do not count towards the cap: the decoded body is exactly as large
        // as allowed and has to arrive.
        QTest::newRow("exactly the usual cap, chunked") << int(BodyServer::Chunked) << usual << qint64(-2) << usual << "";
        // With a Content-Length the full size is known from the headers, so the message gives it
        // exactly. The endless rows can only say "at least".
        QTest::newRow("a byte past the result cap, declared") << int(BodyServer::Length) << result + 1 << qint64(-2)
                                                              << result << past + QString::number(result + 1) + " bytes";
        QTest::newRow("endless chunked, result cap") << int(BodyServer::Chunked) << BodyServer::Endless << qint64(-2)
                                                     << result << past + "at least";
        QTest::newRow("endless chunked, usual cap") << int(BodyServer::Chunked) << BodyServer::Endless << qint64(-2)
                                                    << usual << past + "at least";
        // Neither a length nor a close ever tells the end here, so counting the bytes as they come
        // is what stops the call.
        QTest::newRow("no length, past the cap, held open") << int(BodyServer::NoLength) << BodyServer::Endless
                                                            << qint64(-2) << usual << past + "at least";
        // The close of the connection is the regular end of such a body and must not be taken for
        // a broken reply.
        QTest::newRow("no length, within the cap, closed") << int(BodyServer::NoLength) << (qint64(3) << 20) << qint64(-2)
                                                           << usual << "";
        // A cap of -1 does not lift the limit: the largest one still holds. This row uses the full
        // size in the sanitizer tree too, because that fixed value is what it checks.
        const qint64 most = WebServiceCall::ResultMaximumReplySize;
        QTest::newRow("no cap: the result cap holds") << int(BodyServer::Length) << most + 1 << qint64(-2) << qint64(-1)
                                                      << past + QString::number(most + 1) + " bytes";
    }
    void replySizes()
    {
        QFETCH(int, form);
        QFETCH(qint64, size);
        QFETCH(qint64, declared);
        QFETCH(qint64, cap);
        QFETCH(QString, error);
        BodyServer server(BodyServer::Form(form), size, declared);
        QVERIFY(server.listen(QHostAddress::LocalHost));
        WebServiceCall call;
        qint64 ms = 0;
        const qint64 grown = download(call, server, cap, &ms);
        QVERIFY(grown >= 0);
        // The cap that really applies, used for the message and the memory bound below.
        const qint64 held = cap < 0 ? WebServiceCall::ResultMaximumReplySize : cap;
        checkEnd(call, size, error);
        if (QTest::currentTestFailed())
            return;
        // section() gives what follows the last " bytes" in the message, such as " (64 MiB)".
        // Adding it back leaves the number of bytes as the thing compared, without repeating here
        // how the size in brackets is written.
        if (error.startsWith("The reply") && !outOfMemory(call))
            QVERIFY2(call.error().message.endsWith(QString("exceeds the maximum reply size of %1 bytes").arg(held)
                                                   + call.error().message.section(" bytes", -1)),
                     qPrintable(call.errorString()));
        // bounded by the cap and a fixed margin: the body and what the network layer and
        // this test's server hold on the way (a body grown from small on the heap held two
        // to three times the cap; the sanitizers' quarantine holds freed memory: no
        // figure there)
        if (!qEnvironmentVariableIsSet("TARVEL_SANITIZED"))
            QVERIFY2(grown < held / 1024 + 48 * 1024, qPrintable(QString("%1 kB").arg(grown)));
        qInfo("%s: %lld ms, %lld MB sent, peak +%lld MB", QTest::currentDataTag(), ms, server.sent() >> 20, grown >> 10);
    }

    void refusedPort()
    {
        // Listening for a moment yields a port number that was free, and after the close nothing
        // answers on it.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        const quint16 port = probe.serverPort();
        probe.close();
        WebServiceCall call;
        prepare(call, QString("http://127.0.0.1:%1/api").arg(port), "solverVersion");
        QCOMPARE(finish(call), 1);
        QCOMPARE(call.errorString(), QString("E_NETWORK: Connection refused"));
    }

    // A redirect names its target and is not followed: nothing reaches the other host.
    void redirectNotFollowed()
    {
        // The redirect leads to the same port number on the second loopback host, so this listener
        // stands exactly where a followed redirect would arrive.
        QTcpServer other;
        if (!other.listen(QHostAddress("127.0.0.2"), quint16(m_standin.port())))
            QSKIP("127.0.0.2 cannot be bound here");
        m_standin.control(fault("solverVersion", "redirect"));
        WebServiceCall call;
        prepare(call, m_standin.url(), "solverVersion");
        QCOMPARE(finish(call), 1);
        QCOMPARE(call.errorString(),
                 QString("E_NETWORK: Redirect to http://127.0.0.2:%1/api/solverVersion not followed").arg(m_standin.port()));
        // Gives a connection made after finished() time to show up before its absence is checked.
        QTest::qWait(200);
        QVERIFY(!other.hasPendingConnections());
    }

    void certificates_data()
    {
        QTest::addColumn<QString>("certificate");
        QTest::addColumn<QString>("part"); // of the error message; empty: the call passes
        QTest::newRow("signed by the trusted CA") << "server" << "";
        QTest::newRow("self-signed") << "self" << "self-signed";
        QTest::newRow("for another host") << "other" << "host name";
    }

    void certificates()
    {
        QFETCH(QString, certificate);
        QFETCH(QString, part);
        const QString dir = StandinProcess::certificates();
        if (!QFileInfo::exists(dir + "/ca.pem"))
            QSKIP("no test certificates: openssl is not installed, so the CTest fixture webservice_certs made none");
        StandinProcess tls;
        QVERIFY2(tls.start({"--tls", dir + "/" + certificate + ".pem", dir + "/" + certificate + ".key"}),
                 qPrintable(tls.error()));
        WebServiceCall call;
        // The host is given as a name because the certificate is checked against it, and the last
        // row depends on that name not matching.
        prepare(call, tls.url("https", "localhost"), "solverVersion");
        QCOMPARE(finish(call), 1);
        if (part.isEmpty()) {
            QVERIFY2(!call.hasError(), qPrintable(call.errorString()));
            QCOMPARE(call.result().value("solver_name").toString(), QString("Tarvel Solver"));
        } else {
            QCOMPARE(call.error().code, QString("E_NETWORK"));
            QVERIFY2(call.error().message.contains(part, Qt::CaseInsensitive), qPrintable(call.errorString()));
            // The handshake fails before the request is sent, so neither the path nor the
            // parameters reach a service whose certificate was refused.
            QVERIFY(tls.log().isEmpty());
        }
    }

    // A key goes over http to a loopback host only.
    void keyOverHttp_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("sent");
        QTest::newRow("loopback") << m_standin.url() << true;
        // The host lies in a range reserved for documentation, so no real service is behind it.
        // The call must refuse by itself: an attempt to connect would end in a network error and
        // not in E_INSECURE.
        QTest::newRow("another host") << "http://192.0.2.1:9/api" << false;
    }

    void keyOverHttp()
    {
        QFETCH(QString, url);
        QFETCH(bool, sent);
        WebServiceCall call;
        prepare(call, url, "removeProject", WebServiceCall::POST,
                {{"projectName", "none.ctrvproj"}, {"key", "the-key"}});
        QCOMPARE(finish(call, 5000), 1);
        if (sent) {
            // The project does not exist, so this error and the log's "matched" show that the
            // request arrived with the right key, and nothing is removed.
            QCOMPARE(call.error().code, QString("E_NO_PROJECT"));
            const QVariantList log = m_standin.log();
            QCOMPARE(log.size(), 1);
            QCOMPARE(log.first().toMap().value("key").toString(), QString("matched"));
        } else {
            QCOMPARE(call.errorString(), QString("E_INSECURE: The publish key is sent only over https"));
        }
    }

    void lifecycle()
    {
        // a call that cannot be issued ends inside go()
        WebServiceCall unissued;
        prepare(unissued, "ftp://127.0.0.1/api", "projects");
        QSignalSpy ended(&unissued, &WebServiceCall::finished);
        unissued.go();
        // Checked without running events, which proves that the end came inside go().
        QCOMPARE(ended.count(), 1);
        QCOMPARE(unissued.errorString(), QString("E_NETWORK: Could not issue network call"));

        // go() while busy neither restarts nor queues
        WebServiceCall call;
        prepare(call, m_standin.url(), "projects");
        QSignalSpy started(&call, &WebServiceCall::started);
        QSignalSpy finished(&call, &WebServiceCall::finished);
        call.go();
        call.go();
        QVERIFY(finished.wait(10000));
        // Leaves time for a second request or signal to appear, so that the counts below would
        // show a queued call.
        QTest::qWait(100);
        QCOMPARE(started.count(), 1);
        QCOMPARE(finished.count(), 1);
        QCOMPARE(m_standin.log().size(), 1);
        // issued again, it starts afresh
        QCOMPARE(finish(call), 1);
        QCOMPARE(started.count(), 2);

        // auto-delete: gone after finished() reached every receiver, the result readable there
        QPointer<WebServiceCall> self = new WebServiceCall;
        self->setUrl(QUrl(m_standin.url()));
        self->setMethodName("solverVersion");
        QString name;
        // The result is read inside the slot, the last point where the object is certain to exist.
        connect(self.data(), &WebServiceCall::finished, this, [&] { name = self->result().value("solver_name").toString(); });
        self->go();
        QTRY_VERIFY_WITH_TIMEOUT(self.isNull(), 10000);
        QCOMPARE(name, QString("Tarvel Solver"));
    }

    void properties()
    {
        WebServiceCall call;
        QCOMPARE(call.type(), WebServiceCall::GET);
        QVERIFY(call.isAutoDelete());
        QSignalSpy urlChanged(&call, &WebServiceCall::urlChanged);
        call.setUrl(QUrl("http://a/api"));
        // Setting an equal value must not signal again, since bindings and listeners would
        // otherwise react to nothing. The same goes for setError() below.
        call.setUrl(QUrl("http://a/api"));
        QCOMPARE(urlChanged.count(), 1);
        QSignalSpy errorChanged(&call, &WebServiceCall::errorChanged);
        call.setError("E", "m");
        call.setError("E", "m");
        QCOMPARE(errorChanged.count(), 1);
        QVERIFY(call.hasError());
        // The property must hold the error type itself, so that code reading it through a QVariant
        // can get the code and the message back.
        QVERIFY(call.property("error").canConvert<WebServiceCall::Error>());
        call.addParameter("a", 1);
        QCOMPARE(call.queryParameter("a").toInt(), 1);
        // An unknown parameter gives an invalid QVariant, or the caller's fallback as in the next
        // line.
        QVERIFY(!call.queryParameter("b").isValid());
        QCOMPARE(call.queryParameter("b", 5).toInt(), 5);
    }
};

// Makes a QCoreApplication, so the tests run without a display. underAddressSpaceLimit() passes
// its row names to this same main.
QTEST_GUILESS_MAIN(TestWebServiceCall)
#include "tst_webservicecall.moc"
