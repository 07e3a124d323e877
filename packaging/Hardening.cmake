# The hardening a Debian package build applies, for every target of the tree.
include(CheckCXXCompilerFlag)
include(CheckPIESupported)

check_pie_supported(LANGUAGES CXX)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

add_compile_options(-fstack-protector-strong -Wformat -Werror=format-security)
check_cxx_compiler_flag(-fstack-clash-protection TARVOSEL_HAVE_STACK_CLASH_PROTECTION)
if(TARVOSEL_HAVE_STACK_CLASH_PROTECTION)
    add_compile_options(-fstack-clash-protection)
endif()
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64|i[3-6]86)$")
    add_compile_options(-fcf-protection)
endif()

# FORTIFY needs the optimiser (without it glibc only warns, and warnings are errors here) and
# would route the checked calls around the sanitizers' own interceptors.
# TARVOSEL_FORTIFY is a condition for generator expressions; the hardening test reads it too.
if(TARVOSEL_SANITIZE OR TARVOSEL_FUZZ)
    set(TARVOSEL_FORTIFY 0)
else()
    set(TARVOSEL_FORTIFY "$<CONFIG:Release,RelWithDebInfo,MinSizeRel>")
endif()
add_compile_options("$<${TARVOSEL_FORTIFY}:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")

add_link_options(-Wl,-z,relro,-z,now -Wl,-z,noexecstack)
