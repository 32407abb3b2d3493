#include "core/clsErrorItem.h"
