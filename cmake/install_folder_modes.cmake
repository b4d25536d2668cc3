# Opens the folders an install makes to every user (0755), whatever the installer's
# umask: CMake makes a destination's missing folders under the umask, while it
# gives files their modes itself. Included by the install script twice:
#   VV_STEP before: remembers which of VV_SHARED_FOLDERS (folders other packages
#                   share, such as bin and lib, relative to the prefix; "." is the
#                   prefix) do not exist yet, in VV_FOLDERS_MADE;
#   VV_STEP after:  gives 0755 to those and to every folder under VV_OWN_FOLDERS
#                   (the package's own, such as share/vevuzodi), themselves included.
# A shared folder that existed before keeps its mode.
set(vv_root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
if(VV_STEP STREQUAL "before")
  set(VV_FOLDERS_MADE)
  foreach(folder IN LISTS VV_SHARED_FOLDERS)
    if(NOT EXISTS "${vv_root}/${folder}")
      list(APPEND VV_FOLDERS_MADE "${vv_root}/${folder}")
    endif()
  endforeach()
elseif(VV_STEP STREQUAL "after")
  set(vv_folders ${VV_FOLDERS_MADE})
  foreach(own IN LISTS VV_OWN_FOLDERS)
    if(IS_DIRECTORY "${vv_root}/${own}" AND NOT IS_SYMLINK "${vv_root}/${own}")
      list(APPEND vv_folders "${vv_root}/${own}")
      file(GLOB_RECURSE vv_below LIST_DIRECTORIES true "${vv_root}/${own}/*")
      foreach(path IN LISTS vv_below)
        if(IS_DIRECTORY "${path}" AND NOT IS_SYMLINK "${path}")
          list(APPEND vv_folders "${path}")
        endif()
      endforeach()
    endif()
  endforeach()
  if(vv_folders)
    file(CHMOD ${vv_folders} DIRECTORY_PERMISSIONS
      OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  endif()
else()
  message(FATAL_ERROR "install_folder_modes.cmake: VV_STEP is before or after, not \"${VV_STEP}\"")
endif()
