# Shared libraries that the programs load when one of their functions is first called.
#
# The dynamic loader maps every library a program is linked with, with all the libraries they
# need, and binds each of their symbols, before main: Debian builds its libraries with immediate
# binding. For a one-shot command-line print that is some 110 libraries and 33,000 look-ups; the
# libraries of printers (CUPS), web requests (curl), databases (unixODBC, mdbtools), workbooks and
# archives (libxlsxwriter, libzip), metafiles (libemf2svg, libuemf) and PDF pages (poppler, zxing)
# bring half of them, and most prints call none.
#
# Instead of the library, a program links a stub of each function the library exports: the stub
# jumps through a slot that starts at a routine which loads the library (dlopen), looks the
# function up (dlsym), fills the slot and goes on into the function (src/platform/firstuse). The
# stubs pass every argument register through, and the vector ones to 128 bits; no function of
# these libraries takes wider vectors. A library's data cannot be reached so: a library whose
# data the code uses cannot be loaded on first use (the link then fails for that symbol).
#
# The stubs are weak: libemf2svg carries libuemf's functions too, and either copy serves.
# x86-64 only; elsewhere, and in the fuzz build, the libraries are linked as usual.
option(KP_LOAD_ON_FIRST_USE "Load the libraries of rarely used features on first use" ON)

set(KP_LOADED_ON_FIRST_USE
    libcups.so.2 libcurl.so.4 libodbc.so.2 libmdb.so.3 libmdbsql.so.3 libemf2svg.so.1
    libuemf.so.0 libzip.so.4 libxlsxwriter.so.4 libZXing.so.2 libpoppler-qt6.so.3)
# The libraries that only those load: no program links them first (cmake/KestrelpadLinkOrder.cmake).
set(KP_LOADED_ONLY_WITH_FIRST_USE
    libpoppler.so.126 libgnutls.so.30 libnettle.so.8 libhogweed.so.6 libunistring.so.2
    libnss3.so libnssutil3.so libLerc.so.4 liblcms2.so.2 libldap-2.5.so.0 libssl.so.3)

set(KP_FIRST_USE_ACTIVE OFF)
if(KP_LOAD_ON_FIRST_USE AND NOT KP_BUILD_FUZZ AND CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64)$"
   AND CMAKE_NM AND CMAKE_OBJDUMP)
  set(KP_FIRST_USE_ACTIVE ON)
  enable_language(ASM)
endif()

# The stub library of the shared library FILE, in OUT; OUT is FILE itself when its soname is not
# one of KP_LOADED_ON_FIRST_USE.
function(_kp_first_use_stubs file out)
  set(${out} ${file} PARENT_SCOPE)
  if(NOT KP_FIRST_USE_ACTIVE OR NOT IS_ABSOLUTE "${file}" OR NOT file MATCHES "\\.so(\\.|$)")
    return()
  endif()
  execute_process(COMMAND ${CMAKE_OBJDUMP} -p ${file} OUTPUT_VARIABLE headers
                  RESULT_VARIABLE failed ERROR_QUIET)
  if(failed OR NOT headers MATCHES "SONAME +([^\n ]+)")
    return()
  endif()
  set(soname ${CMAKE_MATCH_1})
  if(NOT soname IN_LIST KP_LOADED_ON_FIRST_USE)
    return()
  endif()
  string(MAKE_C_IDENTIFIER "kp_first_use_${soname}" target)
  set(${out} ${target} PARENT_SCOPE)
  if(TARGET ${target})
    return()
  endif()

  # The functions the library defines, each once: its default version or unversioned.
  execute_process(COMMAND ${CMAKE_NM} -D --defined-only ${file} OUTPUT_VARIABLE listing
                  RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "${CMAKE_NM} cannot list the symbols of ${file}")
  endif()
  string(REPLACE "\n" ";" lines "${listing}")
  set(names)
  foreach(line IN LISTS lines)
    if(line MATCHES "^[0-9a-fA-F]+ [Ti] ([A-Za-z_][A-Za-z0-9_.$]*)(@@[^ ]+)?$")
      list(APPEND names ${CMAKE_MATCH_1})
    endif()
  endforeach()
  if(NOT names)
    message(FATAL_ERROR "${file} defines no function to load on first use")
  endif()
  kp_first_use_stubs(${target} SONAME ${soname} FUNCTIONS ${names})
endfunction()

# kp_first_use_stubs(TARGET SONAME soname FUNCTIONS name...): the static library TARGET of a stub
# for each function, loading the library of the soname (or path) on first use.
function(kp_first_use_stubs target)
  cmake_parse_arguments(ARG "" "SONAME" "FUNCTIONS" ${ARGN})
  set(soname ${ARG_SONAME})
  set(names ${ARG_FUNCTIONS})
  list(REMOVE_DUPLICATES names)
  list(SORT names)

  set(strings "\t.section .rodata.str1.1,\"aMS\",@progbits,1\n.Lsoname:\t.asciz \"${soname}\"\n")
  set(table "\t.section .data.rel.local,\"aw\"\n\t.p2align 3\n.Lnames:\n")
  set(slots ".Lslots:\n")
  set(stubs "\t.text\n")
  set(index 0)
  foreach(name IN LISTS names)
    string(APPEND strings ".Ln${index}:\t.asciz \"${name}\"\n")
    string(APPEND table "\t.quad .Ln${index}\n")
    string(APPEND slots "\t.quad .Lr${index}\n")
    math(EXPR offset "${index} * 8")
    string(APPEND stubs "\t.p2align 4\n\t.weak ${name}\n\t.type ${name}, @function\n${name}:\n"
           "\tendbr64\n\tjmp *.Lslots+${offset}(%rip)\n\t.size ${name}, .-${name}\n"
           ".Lr${index}:\n\tpushq $${index}\n\tjmp .Lresolve\n")
    math(EXPR index "${index} + 1")
  endforeach()
  # At .Lresolve the slot's index is on the stack above the caller's return address. The argument
  # registers (and %rax, the vector count of a variadic call, %r10, a static chain) are kept.
  set(resolve [=[
	.p2align 4
.Lresolve:
	pushq %rdi
	pushq %rsi
	pushq %rdx
	pushq %rcx
	pushq %r8
	pushq %r9
	pushq %rax
	pushq %r10
	subq $128, %rsp
	movaps %xmm0, 0(%rsp)
	movaps %xmm1, 16(%rsp)
	movaps %xmm2, 32(%rsp)
	movaps %xmm3, 48(%rsp)
	movaps %xmm4, 64(%rsp)
	movaps %xmm5, 80(%rsp)
	movaps %xmm6, 96(%rsp)
	movaps %xmm7, 112(%rsp)
	leaq .Llibrary(%rip), %rdi
	movl 192(%rsp), %esi
	call KpFirstUseResolve@PLT
	movq %rax, %r11
	movaps 0(%rsp), %xmm0
	movaps 16(%rsp), %xmm1
	movaps 32(%rsp), %xmm2
	movaps 48(%rsp), %xmm3
	movaps 64(%rsp), %xmm4
	movaps 80(%rsp), %xmm5
	movaps 96(%rsp), %xmm6
	movaps 112(%rsp), %xmm7
	addq $128, %rsp
	popq %r10
	popq %rax
	popq %r9
	popq %r8
	popq %rcx
	popq %rdx
	popq %rsi
	popq %rdi
	addq $8, %rsp
	jmp *%r11
]=])
  set(library "\t.section .data.rel.local,\"aw\"\n\t.p2align 3\n.Llibrary:\n"
      "\t.quad .Lsoname\n\t.quad .Lnames\n\t.quad .Lslots\n\t.quad 0\n")
  set(source ${CMAKE_BINARY_DIR}/first-use/${target}.S)
  file(WRITE ${source}.new "# Made by cmake/KestrelpadFirstUse.cmake for ${soname}.\n"
       "\t.section .note.GNU-stack,\"\",@progbits\n" "${strings}" "${table}" "${slots}"
       "${library}" "${stubs}" "${resolve}")
  configure_file(${source}.new ${source} COPYONLY)
  file(REMOVE ${source}.new)
  add_library(${target} STATIC ${source})
  target_link_libraries(${target} PRIVATE kp_firstuse)
endfunction()

# kp_load_on_first_use(IMPORTED_TARGET...): the shared libraries of KP_LOADED_ON_FIRST_USE that
# the imported targets link are loaded on first use; their headers stay as they are. Call it in the
# folder that finds the targets.
function(kp_load_on_first_use)
  foreach(imported ${ARGN})
    get_target_property(links ${imported} INTERFACE_LINK_LIBRARIES)
    if(NOT links)
      continue()
    endif()
    set(mapped)
    foreach(link IN LISTS links)
      _kp_first_use_stubs("${link}" stub)
      list(APPEND mapped ${stub})
    endforeach()
    set_property(TARGET ${imported} PROPERTY INTERFACE_LINK_LIBRARIES ${mapped})
  endforeach()
endfunction()

# kp_first_use_library(VARIABLE): VARIABLE, the path of a shared library (as find_library gives),
# names its stub library instead when it is loaded on first use.
function(kp_first_use_library variable)
  _kp_first_use_stubs("${${variable}}" stub)
  set(${variable} ${stub} PARENT_SCOPE)
endfunction()

# kp_first_use_target(VARIABLE IMPORTED_TARGET): VARIABLE names what to link for a library's
# imported target that has a location of its own (find_package(CURL)): the target itself, or a
# target of its headers and the stub library.
function(kp_first_use_target variable imported)
  set(${variable} ${imported} PARENT_SCOPE)
  get_target_property(location ${imported} IMPORTED_LOCATION)
  if(NOT location)
    get_target_property(location ${imported} IMPORTED_LOCATION_RELEASE)
  endif()
  if(NOT location)
    return()
  endif()
  _kp_first_use_stubs("${location}" stub)
  if(stub STREQUAL location)
    return()
  endif()
  set(headers ${stub}_headers)
  if(NOT TARGET ${headers})
    add_library(${headers} INTERFACE)
    target_include_directories(${headers} INTERFACE
                               $<TARGET_PROPERTY:${imported},INTERFACE_INCLUDE_DIRECTORIES>)
    target_link_libraries(${headers} INTERFACE ${stub})
  endif()
  set(${variable} ${headers} PARENT_SCOPE)
endfunction()
