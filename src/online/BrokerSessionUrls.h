// The URLs of the live broker session, which the login replaces and every
// request copies, replaced whole under one lock.
#pragma once

#include "online/BrokerFiles.h"

#include <cstddef>

enum class BrokerUrl { Request, Master, Price, Event };
// Copies one URL of the live session under the session lock.
void CopyBrokerSessionUrl(BrokerUrl which, char* out, size_t size);
// Copies the live session's tax class into login under the session lock.
void CopyBrokerSessionTaxClass(BrokerSession* login);
// Replaces the four URLs, the tax class, sJsonOfmt and the business date
// of the live session with those of a login, all at once.
void ReplaceBrokerSessionUrls(const BrokerSession& login);
