// The broker's session file (tb_access.dat) and stop file (tb_stop.dat).
#pragma once

#include <cstddef>
#include <cstdint>

// The broker session block (the contents of tb_access.dat). The broker
// client that fills it is not built yet: until then it stays zeroed, and
// the data-source dialog copies it and puts it back on Cancel.
constexpr int kBrokerSessionBytes = 1208;
struct BrokerSessionBlock {
    uint8_t bytes[kBrokerSessionBytes];
};
extern BrokerSessionBlock g_brokerSession;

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

// Start-up: the session block from tb_access.dat, else zeros.
void LoadBrokerAccessFile();
// Start-up: a stop-until time from tb_stop.dat that lies in the future.
void LoadBrokerStopTime();
// Exit (and after a login): writes the session block; 0, the write's
// error, or kNothingSaved (SaveOutcome.h).
int32_t SaveBrokerAccessFile();
