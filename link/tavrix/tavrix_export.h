// Symbol visibility of the Tavrix shared library: only what carries TAVRIX_API is exported.
#pragma once

#if defined(_WIN32)
#  if defined(TAVRIX_BUILDING_LIBRARY)
#    define TAVRIX_API __declspec(dllexport)
#  else
#    define TAVRIX_API __declspec(dllimport)
#  endif
#else
#  define TAVRIX_API __attribute__((visibility("default")))
#endif
