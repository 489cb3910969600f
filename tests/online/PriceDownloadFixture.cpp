#include "PriceDownloadFixture.h"

#include "observers/PlatformTestHooks.h"
#include "online/CommLogTestTexts.h"
#include "online/HttpHelpers.h"
#include "online/OnlineLinks.h"
#include "platform/Ui.h"
#include "stockdb/PrivateSettings.h"
#include "stockdb/WholeFile.h"

#include "fixtures/ZipWriter.h"

#include <cstring>

PriceDownloadTest* PriceDownloadTest::current_ = nullptr;

namespace {
constexpr uint32_t kNotFound = 404;
}  // namespace

const uint8_t* PriceDownloadTest::Answer(const std::string& service, const std::string& path, uint32_t* length,
                                         uint32_t* error)
{
    // The hook holds a running total, so the pause is its difference to the previous request:
    // totals of 0, 5000, 10000, 10000 are recorded as 0, 5000, 5000, 0.
    const uint64_t slept = g_platformTestHooks.sleptMilliseconds.load();
    requests_.push_back({service, path, "", "", "", "", slept - lastSleep_});
    lastSleep_ = slept;
    const auto found = replies_.find(service + " " + path);
    if (found == replies_.end()) {
        if (error) *error = kNotFound;
        return nullptr;
    }
    const Reply& reply = found->second;
    // Only lantry gets its body together with a failing status; for the others a status other than
    // 200 means null and the status in error.
    if (reply.status != 200 && service != "lantry") {
        if (error) *error = static_cast<uint32_t>(reply.status);
        return nullptr;
    }
    // The closing zero is not counted in length, so a body needs one byte of room more than its
    // size, and zeros inside it do no harm.
    memcpy(g_downloadBuffer.raw, reply.body.data(), reply.body.size());
    g_downloadBuffer.raw[reply.body.size()] = 0;
    g_downloadBuffer.length = static_cast<uint32_t>(reply.body.size());
    if (length) *length = static_cast<uint32_t>(reply.body.size());
    // On success lantry finds the status itself here, 200, where the other services find 0.
    if (error) *error = service == "lantry" ? static_cast<uint32_t>(reply.status) : 0;
    // The buffer is shared, so a reply lasts only until the next one is answered.
    return g_downloadBuffer.raw;
}

void PriceDownloadTest::SetUp()
{
    DataFolderTest::SetUp();
    current_ = this;
    // Answer writes into these buffers. A fatal failure in SetUp keeps the test body from running.
    ASSERT_TRUE(AllocateDownloadBuffers());
    // The hook keeps the pointer, so root_ must not change until TearDown has set the entries to
    // null.
    g_platformTestHooks.specialFolders[static_cast<int>(SpecialFolder::LocalAppData)] = root_.c_str();
    g_platformTestHooks.specialFolders[static_cast<int>(SpecialFolder::Desktop)] = root_.c_str();
    g_platformTestHooks.clockOverride = true;
    SetToday(2026, 12, 4);
    g_platformTestHooks.tickCount = 100000;
    memset(&g_privateSettings, 0, sizeof g_privateSettings);
    strcpy(g_privateSettings.dataService2.userId, "user@mail.example");
    strcpy(g_privateSettings.dataService2.password, "p&ss");
    strcpy(g_privateSettings.classicService.userId, "user@mail.example");
    strcpy(g_privateSettings.classicService.password, "p&ss");
    strcpy(g_privateSettings.dataService2.loginHash, kTestHash);
    strcpy(g_privateSettings.dataService2.host, "127.0.0.1");
    g_serviceMessageText[0] = 0;
    // Otherwise a login made by an earlier test could hold this one in the thirty-second wait.
    ForgetDataService2Login();
    g_dataServiceCalls.getClassic = [](const char* user, const char* password, const char* path, uint32_t* length,
                                       uint32_t* error) {
        const uint8_t* body = current_->Answer("classic", path, length, error);
        // Answer records the request before it can return, even for a 404, so back() is this
        // request.
        current_->requests_.back().user = user;
        current_->requests_.back().password = password;
        return body;
    };
    g_dataServiceCalls.getService2 = [](const char* host, const char* hash, const char* suffix, uint32_t* length,
                                        uint32_t* error) -> const uint8_t* {
        if (current_->service2Transport_) {
            // A set transport error wins over a served reply. Since lastSleep_ is not moved on,
            // pauses made meanwhile are counted to the next request that reaches Answer.
            current_->requests_.push_back({"service2", suffix, "", "", host, hash, 0});
            *error = current_->service2Transport_;
            return nullptr;
        }
        const uint8_t* body = current_->Answer("service2", suffix, length, error);
        current_->requests_.back().host = host;
        current_->requests_.back().hash = hash;
        return body;
    };
    g_dataServiceCalls.getLantry = [](const char* path, uint32_t* length, uint32_t* error) {
        return current_->Answer("lantry", path, length, error);
    };
    g_dataServiceCalls.getLantryUrl = [](const char* path, uint32_t* length, bool) {
        // The status ends here: the caller sees only a body or null.
        uint32_t error = 0;
        return current_->Answer("lantryUrl", path, length, &error);
    };
    g_dataServiceCalls.getService2Login = [](const char* path, char* reply, uint32_t capacity, uint32_t* length) {
        // Recorded before the transport error is looked at, so a login that fails on the way
        // counts as well.
        current_->loginPaths_.push_back(path);
        if (current_->loginTransport_) return current_->loginTransport_;
        const std::string& text = current_->loginReply_;
        // A longer reply is cut to leave room for the closing zero: of 10 bytes a capacity of 8
        // keeps 7.
        const size_t kept = std::min<size_t>(text.size(), capacity - 1);
        memcpy(reply, text.data(), kept);
        reply[kept] = 0;
        *length = static_cast<uint32_t>(kept);
        // Unsigned because both returns of the lambda must have one type; a plain 0 would not
        // compile.
        return 0u;
    };
}

void PriceDownloadTest::TearDown()
{
    g_dataServiceCalls = DefaultDataServiceCalls();
    g_platformTestHooks.clockOverride = false;
    g_platformTestHooks.specialFolders[0] = g_platformTestHooks.specialFolders[1] = nullptr;
    FreeDownloadBuffers();
    current_ = nullptr;
    DataFolderTest::TearDown();
}

void PriceDownloadTest::Serve(const std::string& service, const std::string& path, const std::string& body, int status)
{
    // Serving the same path again replaces the earlier reply.
    replies_[service + " " + path] = {body, status};
}

std::vector<std::string> PriceDownloadTest::Paths() const
{
    std::vector<std::string> paths;
    for (const Request& request : requests_) paths.push_back(request.path);
    return paths;
}

std::vector<uint64_t> PriceDownloadTest::SleepsBefore() const
{
    std::vector<uint64_t> sleeps;
    for (const Request& request : requests_) sleeps.push_back(request.sleptBefore);
    return sleeps;
}

void PriceDownloadTest::SetToday(int year, int month, int day)
{
    g_platformTestHooks.clock = {};
    g_platformTestHooks.clock.year = static_cast<uint16_t>(year);
    g_platformTestHooks.clock.month = static_cast<uint16_t>(month);
    g_platformTestHooks.clock.day = static_cast<uint16_t>(day);
    g_platformTestHooks.clock.hour = 18;
}

void PriceDownloadTest::SelectService2()
{
    g_privateSettings.dataService2.selected = 1;
    g_privateSettings.dataSource = 1;
}

void PriceDownloadTest::WriteList(const std::string& text)
{
    PlatformCreateFolder("pd2");
    WriteBytes("pd2/pd2_last_datamd.txt", text.data(), text.size());
}

std::string PriceDownloadTest::FileText(const std::string& relative) const
{
    const std::vector<uint8_t> bytes = ReadBytes(relative);
    return std::string(bytes.begin(), bytes.end());
}

std::string PriceDownloadTest::LogText() const
{
    const std::string path = root_ + "\\Velmora22\\" + kExpectLogFile;
    int64_t size = 0;
    char* block = LoadWholeFile(path.c_str(), &size, true);
    // A log that cannot be loaded reads as empty text, so a search in it fails as an ordinary
    // expectation.
    if (!block) return std::string();
    std::string text(block, static_cast<size_t>(size));
    FreeWholeFile(block);
    return text;
}

std::string PriceDownloadTest::ArchiveBytes(const std::string& seed, size_t minimum)
{
    // Starts with the mark of a zip member and repeats the seed until the size exceeds minimum:
    // \"month\" with 100 grows from 9 bytes in steps of 5 to 104. An empty seed would not get
    // there.
    std::string bytes = "PK\x03\x04" + seed;
    while (bytes.size() < minimum + 1) bytes += seed;
    return bytes;
}

std::string PriceDownloadTest::ZipOf(const std::string& name, const std::string& text) const
{
    const std::string path = root_ + "/fixture.zip";
    WriteZipArchive(path, {{name, text}});
    const std::vector<uint8_t> bytes = ReadBytes("fixture.zip");
    // The archive is only a means to get its bytes and must not stay in the data folder under
    // test.
    Remove("fixture.zip");
    return std::string(bytes.begin(), bytes.end());
}
