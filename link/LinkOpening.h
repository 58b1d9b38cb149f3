#pragma once

#include "Made.h"

#include <QString>

// A port opened (again): the device it stands for, or the reason for the operator why not.
using LinkOpening = Made<QString>;
