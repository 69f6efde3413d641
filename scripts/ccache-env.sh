# Sourced by the build scripts: sets $launcher to use ccache when it is there.
# Paths below the checkout count as relative, so fresh clones share the cache;
# precompiled headers are cached too.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}"
launcher=""
command -v ccache >/dev/null 2>&1 && [ "${CCACHE_DISABLE:-0}" != 1 ] && launcher="-DCMAKE_CXX_COMPILER_LAUNCHER=ccache"
true
