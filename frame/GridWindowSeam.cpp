/*
 * Keeps the single registered seam; callers get null until one is set.
 */
#include "frame/GridWindowSeam.h"

namespace {
GridWindowSeam* g_gridSeam = nullptr;
} // namespace

void setGridWindowSeam(GridWindowSeam* seam)
{
    g_gridSeam = seam;
}

GridWindowSeam* gridWindowSeam()
{
    return g_gridSeam;
}
