#include "app/DataSourceDialog.h"

// The dialog is not built yet. Nothing is asked and nothing is stored: the
// data source stays as the settings hold it, and the first start goes on.
int RunDataSourceDialog() { return 1; }
