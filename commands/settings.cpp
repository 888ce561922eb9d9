#include "commands/settings.h"
