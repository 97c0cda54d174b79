/*
 * Defines the toolkit services' start-up call, whose body is empty.
 */
#include "toolkit/services/ToolkitServices.h"

void InstallToolkitServices() {}
