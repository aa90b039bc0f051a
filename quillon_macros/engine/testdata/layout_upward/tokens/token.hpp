#pragma once

#include "diagnostics/diagnostic.hpp"
#include "utils/span.hpp"
