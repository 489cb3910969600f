// The dialog in which the user picks where prices come from (the price
// service, the second service or the broker) and enters the logins.
#pragma once

// 1 when the start may go on with the data source that the settings now
// hold (the user's OK), 0 when the user cancelled.
int RunDataSourceDialog();
