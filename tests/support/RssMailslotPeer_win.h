// The workbook of the spreadsheet link played by a thread of the test:
// it creates the workbook's mailslot, keeps every command the program
// writes to it (checking row commands against the program's own builder
// when asked), answers each command with a "WAIT" count and sends the
// price rows and replies a test queues. Header only: the Windows tests and
// the GUI driver include it.
#pragma once

#include <windows.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class RssMailslotPeer {
public:
    // check(command) is called for every command received; false counts a
    // wrong command.
    explicit RssMailslotPeer(std::function<bool(const std::string&)> check = nullptr) : check_(std::move(check)) {}
    ~RssMailslotPeer() { Stop(); }

    bool Start()
    {
        slot_ = CreateMailslotW(L"\\\\.\\mailslot\\ZO2002_TO_RSS", 0, 20, nullptr);
        if (slot_ == INVALID_HANDLE_VALUE) return false;
        running_ = true;
        thread_ = std::thread([this] { Run(); });
        return true;
    }

    void Stop()
    {
        running_ = false;
        if (thread_.joinable()) thread_.join();
        if (slot_ != INVALID_HANDLE_VALUE) CloseHandle(slot_);
        slot_ = INVALID_HANDLE_VALUE;
    }

    // A message to the program: fields joined by NUL.
    void Queue(std::initializer_list<std::string> fields)
    {
        std::string message;
        bool first = true;
        for (const std::string& field : fields) {
            if (!first) message += '\0';
            message += field;
            first = false;
        }
        std::lock_guard<std::mutex> lock(mutex_);
        outgoing_.push_back(message);
    }
    void QueueText(const std::string& text)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        outgoing_.push_back(text);
    }

    std::vector<std::string> Received()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return received_;
    }
    bool WaitFor(const std::function<bool(const std::vector<std::string>&)>& done, int milliseconds,
                 const std::function<void()>& pump)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        while (std::chrono::steady_clock::now() < end) {
            if (pump) pump();
            if (done(Received())) return true;
            Sleep(5);
        }
        return false;
    }
    int WrongCommands() const { return wrong_; }
    // Answers each command with "WAIT" and this count (-1: no answers).
    void AnswerWaitWith(int count) { waitCount_ = count; }

    // One message into the program's mailslot, empty ones included.
    static bool SendToProgram(const std::string& message)
    {
        HANDLE program = CreateFileW(L"\\\\.\\mailslot\\RSS_TO_ZO2002", GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (program == INVALID_HANDLE_VALUE) return false;
        DWORD written = 0;
        const bool ok = WriteFile(program, message.data(), static_cast<DWORD>(message.size()), &written, nullptr) &&
                        written == message.size();
        CloseHandle(program);
        return ok;
    }

private:
    void Run()
    {
        std::vector<char> buffer(65536);
        while (running_) {
            DWORD size = 0, count = 0;
            if (GetMailslotInfo(slot_, nullptr, &size, &count, nullptr) && size != MAILSLOT_NO_MESSAGE && count > 0) {
                DWORD read = 0;
                if (ReadFile(slot_, buffer.data(), static_cast<DWORD>(buffer.size()), &read, nullptr)) {
                    const std::string command(buffer.data(), read);
                    if (check_ && !check_(command)) ++wrong_;
                    {
                        std::lock_guard<std::mutex> lock(mutex_);
                        received_.push_back(command);
                    }
                    if (waitCount_ >= 0) {
                        std::string wait("WAIT", 5);
                        wait += std::to_string(waitCount_.load());
                        SendToProgram(wait);
                    }
                }
                continue;
            }
            std::string next;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (!outgoing_.empty()) {
                    next = outgoing_.front();
                    outgoing_.pop_front();
                }
            }
            if (!next.empty()) SendToProgram(next);
            else Sleep(2);
        }
    }

    std::function<bool(const std::string&)> check_;
    HANDLE slot_ = INVALID_HANDLE_VALUE;
    std::atomic<bool> running_{false};
    std::atomic<int> wrong_{0};
    std::atomic<int> waitCount_{0};
    std::thread thread_;
    std::mutex mutex_;
    std::vector<std::string> received_;
    std::deque<std::string> outgoing_;
};
