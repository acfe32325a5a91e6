#pragma once
#include <fst/aeffect.h>
