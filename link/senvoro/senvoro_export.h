// Symbol visibility of the Senvoro shared library: only what carries SENVORO_API is exported.
#pragma once

#if defined(_WIN32)
#  if defined(SENVORO_BUILDING_LIBRARY)
#    define SENVORO_API __declspec(dllexport)
#  else
#    define SENVORO_API __declspec(dllimport)
#  endif
#else
#  define SENVORO_API __attribute__((visibility("default")))
#endif
