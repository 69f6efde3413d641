/*
 * Hands the command line to runServer() and returns its exit code.
 */
#include "ServerMain.h"

int main(int argc, char** argv)
{
    return ZefAppServer::runServer(argc, argv);
}
