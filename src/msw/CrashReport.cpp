// On Windows the system's own error reporting names the module and offset.
#include "CrashReport.h"

void ReportCrashes()
{
}
