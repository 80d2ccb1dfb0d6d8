// Where the system's own crash report names the module and the offset
// (Windows, macOS), the launcher adds nothing.
#include "CrashReport.h"

void ReportCrashes()
{
}
