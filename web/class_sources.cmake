# cmake -DSOURCE=DIR -DFOLDER=DIR -DPYTHON=python3 -DTEACHER_ONLY=a,b -DCLASS_PAGES=a,b
#       -P class_sources.cmake
# The pupils' copy of the sources (web/guides.cmake): the source package's files in FOLDER,
# without the files TEACHER_ONLY names, each of the CLASS_PAGES in docs/ as the class reads it,
# and FOLDER.zip of it all, for the teacher to hand out.
include(${SOURCE}/packaging/source_tree.cmake)
alarms_stage_sources(${SOURCE} ${FOLDER})
string(REPLACE "," ";" teacher_only "${TEACHER_ONLY}")
foreach(file IN LISTS teacher_only)
  file(REMOVE ${FOLDER}/${file})
endforeach()
string(REPLACE "," ";" class_pages "${CLASS_PAGES}")
foreach(name IN LISTS class_pages)
  execute_process(COMMAND ${PYTHON} ${SOURCE}/web/guide.py --for class --markdown
                          ${SOURCE}/docs/${name}.md ${FOLDER}/docs/${name}.md
                  RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "docs/${name}.md: no copy for the class")
  endif()
endforeach()
get_filename_component(parent ${FOLDER} DIRECTORY)
get_filename_component(name ${FOLDER} NAME)
file(REMOVE ${FOLDER}.zip)
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${FOLDER}.zip --format=zip ${name}
                WORKING_DIRECTORY ${parent} RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${FOLDER}.zip: not written")
endif()
