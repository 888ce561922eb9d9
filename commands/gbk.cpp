#include "commands/gbk.h"
