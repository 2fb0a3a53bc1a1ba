#pragma once
#include "high/High.h"  // points up: the check must refuse it
