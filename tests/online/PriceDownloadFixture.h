// A data folder with the test clock (Friday 2026-12-04), the download
// buffers, and the request helpers replaced by recording stand-ins that
// answer from a table: what the price download and the online update ask
// for, in order, with the sleeps recorded before each request.
#pragma once

#include "support/DataFolder.h"

#include "online/DataServiceCalls.h"
#include "online/PriceDownload.h"

#include <map>
#include <string>
#include <vector>

constexpr char kTestHash[] = "0123456789abcdef0123456789ABCDEF";

class PriceDownloadTest : public DataFolderTest {
protected:
    void SetUp() override;
    void TearDown() override;

public:

    struct Request {
        std::string service;   // classic, service2, lantry, lantryUrl
        std::string path;      // the path, or the second service's suffix
        std::string user, password, host, hash;
        uint64_t sleptBefore;  // recorded sleeps since the previous request
    };
    struct Reply {
        std::string body;
        int status;
    };

    // The reply to a path (suffix) of a service; anything else gets 404.
    void Serve(const std::string& service, const std::string& path, const std::string& body, int status = 200);
    std::vector<std::string> Paths() const;
    std::vector<uint64_t> SleepsBefore() const;
    void SetToday(int year, int month, int day);
    void SelectService2();
    void WriteList(const std::string& text);
    std::string FileText(const std::string& relative) const;
    std::string LogText() const;
    // Bytes that stand in for an archive (at least minimum bytes).
    static std::string ArchiveBytes(const std::string& seed, size_t minimum = 1);
    // A zip archive of one member.
    std::string ZipOf(const std::string& name, const std::string& text) const;

    std::vector<Request> requests_;
    std::map<std::string, Reply> replies_;
    std::vector<std::string> loginPaths_;
    std::string loginReply_;
    uint32_t loginTransport_ = 0;
    uint32_t service2Transport_ = 0;

    static PriceDownloadTest* current_;
    const uint8_t* Answer(const std::string& service, const std::string& path, uint32_t* length, uint32_t* error);
    uint64_t lastSleep_ = 0;
};
