#include "app/DataSourceDialog.h"

// Without a window system nothing is asked: the data source stays as the
// settings hold it, and the first start goes on.
int RunDataSourceDialog() { return 1; }
