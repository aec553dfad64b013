# SPDX-License-Identifier: Apache-2.0
# Run by `cmake --install` (install(SCRIPT) in CMakeLists.txt): writes the systemd units, the
# fail2ban action and the tmpfiles.d entry of tarn-rule with the path of the installed program,
# and puts them where the prefix of this install wants them. The prefix is the install's own
# (`cmake --install BUILD --prefix P`, `make install PREFIX=P`), not the configured one, which is
# why this runs at install time. DESTDIR is honoured by file(INSTALL).
#
# Given by CMakeLists.txt: TARN_SOURCE_DIR, TARN_BUILD_DIR, TARN_BINDIR, TARN_SYSCONFDIR (as
# GNUInstallDirs has them) and TARN_SYSTEMD_UNIT_DIR (empty: chosen by the prefix).

string(REGEX REPLACE "(.)/+$" "\\1" prefix "${CMAKE_INSTALL_PREFIX}")
# / and /usr are the system's own prefixes: the configuration goes to /etc and the units to
# /lib/systemd/system, as in a Debian package (never /usr/etc). Any other prefix holds all of it,
# except /opt/NAME, whose configuration goes to /etc/opt/NAME: the rules of GNUInstallDirs for
# CMAKE_INSTALL_FULL_SYSCONFDIR.
set(system_prefix FALSE)
if(prefix STREQUAL "/" OR prefix STREQUAL "/usr")
    set(system_prefix TRUE)
endif()

# PATH itself when absolute, else PATH under the prefix, as install() places a relative DESTINATION.
function(tarn_full_path result path)
    if(NOT IS_ABSOLUTE "${path}")
        set(path "${prefix}/${path}")
    endif()
    string(REGEX REPLACE "//+" "/" path "${path}")
    set(${result} "${path}" PARENT_SCOPE)
endfunction()

tarn_full_path(bin_dir "${TARN_BINDIR}")
set(TARN_RULE_PROGRAM "${bin_dir}/tarn-rule")

if(IS_ABSOLUTE "${TARN_SYSCONFDIR}")
    set(sysconf_dir "${TARN_SYSCONFDIR}")
elseif(system_prefix)
    set(sysconf_dir "/${TARN_SYSCONFDIR}")
elseif(prefix MATCHES "^/opt/" AND NOT prefix MATCHES "^/opt/homebrew/")
    set(sysconf_dir "/${TARN_SYSCONFDIR}${prefix}")
else()
    tarn_full_path(sysconf_dir "${TARN_SYSCONFDIR}")
endif()

if(NOT TARN_SYSTEMD_UNIT_DIR STREQUAL "")
    tarn_full_path(unit_dir "${TARN_SYSTEMD_UNIT_DIR}")
elseif(system_prefix)
    set(unit_dir "/lib/systemd/system")
else()
    tarn_full_path(unit_dir "lib/systemd/system")
endif()
if(system_prefix)
    set(tmpfiles_dir "/usr/lib/tmpfiles.d")
else()
    tarn_full_path(tmpfiles_dir "lib/tmpfiles.d")
endif()

set(generated "${TARN_BUILD_DIR}/integrations")
function(tarn_install_written source destination)
    get_filename_component(name "${source}" NAME)
    configure_file("${TARN_SOURCE_DIR}/integrations/${source}" "${generated}/${name}" @ONLY)
    file(INSTALL DESTINATION "${destination}" TYPE FILE FILES "${generated}/${name}")
endfunction()

foreach(unit tarn-rule-crowdsec@.service tarn-rule-expire@.service tarn-rule-expire@.timer)
    tarn_install_written("systemd/${unit}" "${unit_dir}")
endforeach()
tarn_install_written("fail2ban/action.d/tarn-rule.conf" "${sysconf_dir}/fail2ban/action.d")
file(INSTALL DESTINATION "${tmpfiles_dir}" TYPE FILE
     FILES "${TARN_SOURCE_DIR}/integrations/tmpfiles.d/tarn-rule.conf")
