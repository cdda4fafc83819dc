// The HTTP side of the stand-in: one cpp-httplib server on 127.0.0.1 whose
// every request goes through dispatch(): fault rules first, then the route
// table, each handler run under one state lock so the store sees one request
// at a time.
#pragma once

#include "Faults.h"
#include "Http.h"

#include <QString>

#include <memory>
#include <mutex>

namespace httplib {
class Server;
struct Request;
struct Response;
} // namespace httplib

namespace standin {

class Store;

// Bodies far above the desk's own 6 MiB LAN limit: a cloud backup arrives as
// one base64 body.
inline constexpr size_t kBodyLimit = 256u * 1024u * 1024u;

class Server {
public:
    explicit Server(Store &store);
    ~Server();

    Routes &routes() { return m_routes; }
    FaultBook &faults() { return m_faults; }
    Store &store() { return m_store; }

    // Binds 127.0.0.1:port (0 picks a free port); the bound port, or -1.
    int bind(int port);
    void run(); // blocks until stop()
    void stop();

private:
    void dispatch(const httplib::Request &request, httplib::Response &response);
    Reply route(const Call &call);

    Store &m_store;
    Routes m_routes;
    FaultBook m_faults;
    std::mutex m_state;
    std::unique_ptr<httplib::Server> m_http;
};

// Closes the client connection of `request` at once, without an answer.
void dropConnection(const httplib::Request &request);

} // namespace standin
