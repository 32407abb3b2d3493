#include "core/clsSiteIDitem.h"
