// The WinINet handles of one request, closed together, the request first.
#pragma once

#include <windows.h>
#include <wininet.h>

#include <atomic>
#include <initializer_list>
#include <mutex>

struct InternetHandles {
    HINTERNET session = nullptr;
    HINTERNET connection = nullptr;
    HINTERNET request = nullptr;
    InternetHandles() = default;
    InternetHandles(const InternetHandles&) = delete;
    InternetHandles& operator=(const InternetHandles&) = delete;
    ~InternetHandles() { Close(); }
    void Close()
    {
        for (HINTERNET* handle : {&request, &connection, &session}) {
            if (*handle) InternetCloseHandle(*handle);
            *handle = nullptr;
        }
    }
};

// The handles of a request that a worker carries out while another thread
// waits: the waiting thread lets the worker go by closing them, which ends
// a call the worker is blocked in (on Windows; Wine lets the call run on
// to its time-out) and keeps it from making or using any handle after.
class LetGoHandles {
public:
    // Keeps a handle the worker made; false, with the handle closed, when
    // the worker was let go meanwhile.
    bool Keep(HINTERNET InternetHandles::*slot, HINTERNET handle)
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (letGo_) {
            InternetCloseHandle(handle);
            return false;
        }
        handles_.*slot = handle;
        return true;
    }
    // A kept handle, null once the worker was let go.
    HINTERNET Get(HINTERNET InternetHandles::*slot)
    {
        std::lock_guard<std::mutex> hold(lock_);
        return letGo_ ? nullptr : handles_.*slot;
    }
    void CloseAll()
    {
        std::lock_guard<std::mutex> hold(lock_);
        handles_.Close();
    }
    // The waiting thread's side (RequestRun.h's abort).
    void LetGo()
    {
        letGo_ = true;
        CloseAll();
    }
    bool WasLetGo() const { return letGo_; }

private:
    std::mutex lock_;
    InternetHandles handles_;
    std::atomic<bool> letGo_{false};
};
