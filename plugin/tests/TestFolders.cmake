# Makes the private folders the plug-in's tests run in, fresh for each test run: for every name in
# NAMES, ROOT/<name>/ with cache, config, runtime and tmp inside, all of mode 0700 (the plug-in
# takes a runtime folder only when it is private).
# cmake -DROOT=<folder> -DNAMES=<name;name...> -P TestFolders.cmake
file(REMOVE_RECURSE ${ROOT})
foreach(name IN LISTS NAMES)
  foreach(sub IN ITEMS cache config runtime tmp)
    file(MAKE_DIRECTORY ${ROOT}/${name}/${sub})
  endforeach()
endforeach()
file(GLOB_RECURSE folders LIST_DIRECTORIES true ${ROOT}/*)
file(CHMOD ${ROOT} ${folders} DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
