#pragma once

#include "api.h"
#include "faults.h"
#include "web.h"

#include <httplib.h>

#include <memory>
#include <string>

namespace skev {

// One HTTPS listener for the API host's paths and the website's pages.
class Server {
public:
    Server(Service& service, Faults& faults, const std::string& certFile, const std::string& keyFile);

    bool valid() const { return http_.is_valid(); }
    // Binds; returns the port, or -1.
    int bind(const std::string& host, int port);
    void run() { http_.listen_after_bind(); }
    void stop() { http_.stop(); }

private:
    struct Outcome {
        int status = 200;
        std::string body;
        std::string contentType = "application/json";
    };

    void routes();
    void api(const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& reader);
    Json perform(const std::string& action, const Fields& fields);
    void upload(const httplib::Request& req, httplib::Response& res);
    void picture(const httplib::Request& req, httplib::Response& res, std::optional<int64_t> pictureId);
    void control(const httplib::Request& req, httplib::Response& res);
    void page(const httplib::Request& req, httplib::Response& res, const Page& page);

    // Applies the part of a fault that comes before the work; true when the reply is already made.
    bool faultBefore(const httplib::Request& req, const std::optional<FaultRule>& fault,
                     httplib::Response& res, bool json);
    void deliver(const httplib::Request& req, httplib::Response& res, Outcome outcome,
                 const std::optional<FaultRule>& fault);

    Service& service_;
    Faults& faults_;
    httplib::SSLServer http_;
};

} // namespace skev
