/*
 * Creating the shared default record again frees the old one; destroying it leaves NULL.
 */
#include "engine/base/cNearData.h"

cNearData* gDefaultNearData = nullptr;

void createDefaultNearData()
{
    delete gDefaultNearData;
    gDefaultNearData = new cNearData;
}

void destroyDefaultNearData()
{
    delete gDefaultNearData;
    gDefaultNearData = nullptr;
}
