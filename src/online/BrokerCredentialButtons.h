// The data-source dialog's two buttons of the broker's credentials: the
// import of the two raw files and the status of the store.
#pragma once

#include "platform/Ui.h"

#include <cstddef>

// Why a credential file cannot be read, with the error, size, attributes
// and the file's name.
void ExplainFileOpenError(const char* path, char* out, size_t size);
// "API認証ファイルの取り込み" and "API認証の状態確認".
void ImportBrokerCredentials(WindowRef owner);
void ShowBrokerCredentialStatus(WindowRef owner);
// The status's "not imported" question alone (the account check's failure).
void ShowBrokerCredentialsNotImported(WindowRef owner);
