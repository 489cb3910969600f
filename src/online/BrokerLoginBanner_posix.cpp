#include "online/BrokerLogin.h"

// No window exists natively: the probe runs without its banner.
void ShowBrokerLoginBanner() {}
void HideBrokerLoginBanner() {}
