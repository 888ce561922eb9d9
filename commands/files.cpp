#include "commands/files.h"
