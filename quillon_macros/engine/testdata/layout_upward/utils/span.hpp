#pragma once

#include "diagnostics/diagnostic.hpp"
