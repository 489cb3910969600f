// The broker's session block and its file (tb_access.dat), the codes of the
// last login reply and the link flags. The stop file (tb_stop.dat) is
// BrokerStop.h's.
#pragma once

#include "stockdb/Codes.h"

#include <cstddef>
#include <cstdint>

// The session a login opens, kept whole in tb_access.dat (the file is this
// block byte for byte). The data-source dialog copies it and puts it back
// on Cancel.
constexpr int kBrokerSessionBytes = 1208;
constexpr size_t kBrokerUrlBytes = 256;
struct BrokerSession {
    uint8_t open;                      // 1 after a successful login
    char requestUrl[kBrokerUrlBytes];  // sUrlRequest
    char masterUrl[kBrokerUrlBytes];   // sUrlMaster
    char priceUrl[kBrokerUrlBytes];    // sUrlPrice
    char eventUrl[kBrokerUrlBytes];    // sUrlEvent: kept, no request uses it
    char taxClass[80];                 // sZyoutoekiKazeiC of the login reply
    char jsonFormat[16];               // sJsonOfmt as sent at login
    char businessDate[16];             // the login's local date, "YYYYMMDD"
    uint8_t reserved1137[32];
    uint8_t reserved1169[35];
    uint32_t requestNumber;            // p_no of the last request
};
static_assert(sizeof(BrokerSession) == kBrokerSessionBytes);
static_assert(offsetof(BrokerSession, requestUrl) == 1 && offsetof(BrokerSession, masterUrl) == 257);
static_assert(offsetof(BrokerSession, priceUrl) == 513 && offsetof(BrokerSession, eventUrl) == 769);
static_assert(offsetof(BrokerSession, taxClass) == 1025 && offsetof(BrokerSession, jsonFormat) == 1105);
static_assert(offsetof(BrokerSession, businessDate) == 1121 && offsetof(BrokerSession, reserved1137) == 1137);
static_assert(offsetof(BrokerSession, reserved1169) == 1169 && offsetof(BrokerSession, requestNumber) == 1204);
extern BrokerSession g_brokerSession;

// The broker login block of the private settings (152 bytes) as the
// data-source dialog reads and writes it: three leading words, the
// real-time flag, the ID and the password.
struct BrokerLoginBlock {
    uint32_t head[3];
    int32_t realtime;
    char userId[64];
    char password[72];
};
static_assert(sizeof(BrokerLoginBlock) == 152);
static_assert(offsetof(BrokerLoginBlock, userId) == 16 && offsetof(BrokerLoginBlock, password) == 80);

// The codes of the last login or logout reply (not in the file).
struct BrokerLastReply {
    int32_t resultCode;           // sResultCode
    char errorText[96];
    PackedDate documentUpdate;    // sUpdateInformWebDocument, 0 = none
    int32_t errorNumber;          // p_errno
};
extern BrokerLastReply g_brokerLastReply;

struct BrokerLinkState {
    int32_t linkFailed;      // set while no session is confirmed
    int32_t stopReported;    // a stop was met and told: no second message
};
extern BrokerLinkState g_brokerLinkState;

// The part of the request URL that every session of this API version holds.
constexpr char kBrokerApiPathMark[] = "/e_api_v4r10/";
constexpr char kBrokerAccessFile[] = "tb_access.dat";

// Start-up: the session block from tb_access.dat. A missing file, one of
// another size, or one whose request URL lacks kBrokerApiPathMark gives a
// zeroed block (the last also clears the logged-in flag). Every text field
// is terminated. A file that exists but cannot be read is kept: the exit
// does not write zeros over it (until a login opens a new session).
void LoadBrokerAccessFile();
// The portable core of the load: the block from a file image of size
// bytes; false (and a zeroed block) when it is not a usable session.
bool ReadBrokerAccessImage(const void* image, int64_t size, BrokerSession* session);
// Exit (and after a login): writes the block through a temporary file; 0,
// the write's error, or kNothingSaved when an unreadable file is kept.
int32_t SaveBrokerAccessFile();
// Deletes tb_access.dat: 0 or the error.
int32_t DeleteBrokerAccessFile();
