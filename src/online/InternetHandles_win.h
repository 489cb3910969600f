// The WinINet handles of one request, closed together, the request first.
#pragma once

#include <windows.h>
#include <wininet.h>

#include <initializer_list>

struct InternetHandles {
    HINTERNET session = nullptr;
    HINTERNET connection = nullptr;
    HINTERNET request = nullptr;
    InternetHandles() = default;
    InternetHandles(const InternetHandles&) = delete;
    InternetHandles& operator=(const InternetHandles&) = delete;
    ~InternetHandles()
    {
        for (HINTERNET handle : {request, connection, session})
            if (handle) InternetCloseHandle(handle);
    }
};
