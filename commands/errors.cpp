#include "commands/errors.h"
