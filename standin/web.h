#pragma once

#include "api.h"

#include <string>
#include <string_view>

namespace skev {

struct Page {
    int status = 200;
    std::string body;
    std::string contentType = "text/html; charset=utf-8";
};

// The website's pages that the client opens in the browser.
Page homePage(Service& service);
Page eventPage(Service& service, std::string_view id);
Page profilePage(Service& service, std::string_view id);
Page downloadPage(Service& service);
Page dressCodePage();
Page styleSheet();
Page authCodePage(Service& service, std::string_view appId);
Page notFoundPage();

} // namespace skev
