#include "StandIns.h"

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

const char* Folder()
{
    const char* folder = getenv("VELMORA_STANDIN_FOLDER");
    // A variable set to nothing counts as not set.
    return folder && *folder ? folder : nullptr;
}

std::vector<std::string> SplitTabs(const std::string& line)
{
    std::vector<std::string> fields;
    std::string field;
    std::istringstream in(line);
    while (std::getline(in, field, '\t')) fields.push_back(field);
    // getline yields no last field after a closing tab: "a\t" gives only "a" in the loop, and the
    // empty second field is added here.
    if (!line.empty() && line.back() == '\t') fields.emplace_back();
    return fields;
}

}  // namespace

bool StandIns::Available() const { return Folder() != nullptr; }

bool StandIns::Isolated()
{
    const char* isolated = getenv("VELMORA_STANDIN_ISOLATED");
    return isolated && std::string(isolated) == "1";
}

std::string StandIns::Path(const std::string& name) const { return (std::filesystem::path(Folder()) / name).string(); }

void StandIns::WriteFile(const std::string& name, const std::string& bytes) const
{
    // Binary mode keeps line ends as given. The temporary stream closes with this statement, so
    // the file is complete before the caller goes on.
    std::ofstream(Path(name), std::ios::binary | std::ios::trunc) << bytes;
}

void StandIns::SetReplies(const std::vector<StandInReply>& replies)
{
    std::ostringstream table;
    int serial = 0;
    for (const StandInReply& reply : replies) {
        // A body may hold tabs and line ends that would break the table, so the row carries only a
        // file name such as body0.bin.
        const std::string bodyName = "body" + std::to_string(serial++) + ".bin";
        WriteFile(bodyName, reply.body);
        table << reply.service << '\t' << reply.method << '\t' << reply.path << '\t' << reply.status << '\t'
              << reply.auth << '\t' << reply.delayMs << '\t' << reply.action << '\t' << bodyName << '\t'
              << reply.headers << '\n';
    }
    // The table is finished under another name and then renamed, after the bodies it names, so a
    // reader of replies.txt meets whole rows.
    WriteFile("replies.tmp", table.str());
    std::filesystem::rename(Path("replies.tmp"), Path("replies.txt"));
    // With no request logged yet there is no file to remove, which is no error.
    std::error_code ignored;
    std::filesystem::remove(Path("requests.txt"), ignored);
}

std::vector<StandInRequest> StandIns::Requests() const
{
    std::vector<StandInRequest> requests;
    std::ifstream log(Path("requests.txt"), std::ios::binary);
    std::string line;
    while (std::getline(log, line)) {
        std::vector<std::string> f = SplitTabs(line);
        // A short line is filled up with empty fields, and fields past the eighth are dropped.
        f.resize(8);
        requests.push_back(StandInRequest{f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7]});
    }
    return requests;
}

StandIns::Connections StandIns::CountConnections() const
{
    Connections counts;
    std::ifstream log(Path("connections.txt"), std::ios::binary);
    std::string word;
    while (log >> word) {
        if (word == "open") {
            ++counts.opened;
        } else if (word == "closed") {
            // "closed 512" is two words, so the number is taken here; if it is not there yet, the
            // connection counts with 0 bytes and the failed read ends the loop.
            uint64_t sent = 0;
            log >> sent;
            ++counts.closed;
            if (sent > counts.mostSent) counts.mostSent = sent;
        }
    }
    return counts;
}

bool StandIns::ConnectionsEnded() const
{
    for (int look = 0; look < 400; ++look) {
        const Connections counts = CountConnections();
        // No log at all gives 0 >= 0, which is true at the first look.
        if (counts.closed >= counts.opened) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

void StandIns::ForgetConnections()
{
    std::error_code ignored;
    std::filesystem::remove(Path("connections.txt"), ignored);
}

std::string StandIns::BaseUrl(const char* service)
{
    std::string variable = "VELMORA_";
    // "quote" gives VELMORA_QUOTE_URL. The cast keeps toupper from getting a negative value.
    for (const char* c = service; *c; ++c) variable += static_cast<char>(toupper(static_cast<unsigned char>(*c)));
    variable += "_URL";
    const char* url = getenv(variable.c_str());
    return url ? url : "";
}

std::string BasicAuthorization(const std::string& userAndPassword)
{
    static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out = "Basic ";
    const std::string& in = userAndPassword;
    for (size_t at = 0; at < in.size(); at += 3) {
        // Three bytes make 24 bits, read out as four 6-bit digits: "a:b" is 0x613A62, digits 24,
        // 19, 41 and 34, so "YTpi". One byte left over ends in "==", two in "=".
        uint32_t block = static_cast<uint8_t>(in[at]) << 16;
        if (at + 1 < in.size()) block |= static_cast<uint8_t>(in[at + 1]) << 8;
        if (at + 2 < in.size()) block |= static_cast<uint8_t>(in[at + 2]);
        out += kDigits[block >> 18 & 63];
        out += kDigits[block >> 12 & 63];
        out += at + 1 < in.size() ? kDigits[block >> 6 & 63] : '=';
        out += at + 2 < in.size() ? kDigits[block & 63] : '=';
    }
    return out;
}
