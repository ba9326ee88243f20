# The pages for a lesson, written from docs/ by web/guide.py, and who gets which. The pupils'
# site holds what the class may read; the teacher's material (the whole guide, with its
# explanations, and both answer sheets) is a bundle of its own, in HTML and PDF, made by the
# web build beside the site and by the release as alarms-VERSION-lehrkraefte.zip.
set(ALARMS_CLASS_PAGES lehrer arbeitsblatt code-aufgaben)
# One line, which tools/stages/release.sh reads too.
set(ALARMS_TEACHER_PAGES lehrer arbeitsblatt arbeitsblatt-loesungen code-aufgaben code-aufgaben-loesungen)
set(ALARMS_TEACHER_BUNDLE alarms-${PROJECT_VERSION}-lehrkraefte)
# Files of web/ for the teacher alone, beside the pages in the bundle: the recorded run of the
# first code task's change, which the pupils predict. One line, which tools/stages/release.sh
# reads too.
set(ALARMS_TEACHER_FILES aufgabe-1-lauf.json)
# Sources that make the code tasks as the answers describe them, and so give them away: left
# out of the pupils' copy. One line, which the site's test reads as an argument.
set(ALARMS_ANSWER_SOURCES tests/e2e/code_tasks.py)
# The pupils' copy of the sources for the code lesson: the project's files without any answer.
set(ALARMS_CLASS_SOURCES alarms-${PROJECT_VERSION}-schueler)
set(ALARMS_CHROMIUM /usr/bin/chromium CACHE FILEPATH "Chromium for the page's tests and PDF")
find_program(ALARMS_PYTHON3 python3 REQUIRED)

# alarms_lesson_pages(OUT FOLDER class|teacher PAGES name... [PDF name...]): writes each
# docs/NAME.md as FOLDER/NAME.html, for the class (without the guide's answers, with a link back
# to the page) or for the teacher (all of it), and prints the pages PDF names to FOLDER/NAME.pdf;
# OUT gets the files.
function(alarms_lesson_pages out folder audience)
  cmake_parse_arguments(PARSE_ARGV 3 arg "" "" "PAGES;PDF")
  set(web ${PROJECT_SOURCE_DIR}/web)
  list(JOIN arg_PAGES "," pages)
  set(files)
  foreach(name IN LISTS arg_PAGES)
    set(source ${PROJECT_SOURCE_DIR}/docs/${name}.md)
    add_custom_command(
      OUTPUT ${folder}/${name}.html
      COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
      COMMAND ${ALARMS_PYTHON3} ${web}/guide.py --for ${audience} --pages ${pages} ${source}
              ${folder}/${name}.html
      DEPENDS ${web}/guide.py ${source}
      COMMENT "Writing docs/${name}.md as a page for the ${audience}")
    list(APPEND files ${folder}/${name}.html)
  endforeach()
  foreach(name IN LISTS arg_PDF)
    add_custom_command(
      OUTPUT ${folder}/${name}.pdf
      COMMAND ${ALARMS_PYTHON3} ${web}/print_pdf.py ${ALARMS_CHROMIUM} ${folder}/${name}.html
              ${folder}/${name}.pdf
      DEPENDS ${web}/print_pdf.py ${folder}/${name}.html
      COMMENT "Printing ${name} for the ${audience} to PDF")
    list(APPEND files ${folder}/${name}.pdf)
  endforeach()
  set(${out} ${files} PARENT_SCOPE)
endfunction()

# alarms_teacher_bundle(OUT FOLDER): the teacher's material in FOLDER, every page as HTML and,
# where there is a Chromium to print it, as PDF; OUT gets the files, or nothing without Chromium.
function(alarms_teacher_bundle out folder)
  if(NOT EXISTS ${ALARMS_CHROMIUM})
    message(STATUS "No Chromium at ${ALARMS_CHROMIUM}: no teacher's bundle")
    set(${out} "" PARENT_SCOPE)
    return()
  endif()
  alarms_lesson_pages(files ${folder} teacher PAGES ${ALARMS_TEACHER_PAGES}
                      PDF ${ALARMS_TEACHER_PAGES})
  foreach(name IN LISTS ALARMS_TEACHER_FILES)
    add_custom_command(OUTPUT ${folder}/${name}
                       COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/web/${name} ${folder}
                       DEPENDS ${PROJECT_SOURCE_DIR}/web/${name})
    list(APPEND files ${folder}/${name})
  endforeach()
  set(${out} ${files} PARENT_SCOPE)
endfunction()

# alarms_class_sources(TARGET FOLDER): a target that writes the pupils' copy of the sources to
# FOLDER and FOLDER.zip: the files of the source package, without the pages for the teacher
# alone and the files of ALARMS_TEACHER_FILES, and with the class's pages as the class reads
# them (the guide without its answers). Made afresh at each build, since any source may change.
function(alarms_class_sources target folder)
  set(teacher_only)
  foreach(name IN LISTS ALARMS_TEACHER_PAGES)
    if(NOT name IN_LIST ALARMS_CLASS_PAGES)
      list(APPEND teacher_only docs/${name}.md)
    endif()
  endforeach()
  foreach(name IN LISTS ALARMS_TEACHER_FILES)
    list(APPEND teacher_only web/${name})
  endforeach()
  list(APPEND teacher_only ${ALARMS_ANSWER_SOURCES})
  string(REPLACE ";" "," teacher_only "${teacher_only}")
  string(REPLACE ";" "," class_pages "${ALARMS_CLASS_PAGES}")
  add_custom_target(${target} ALL
    COMMAND ${CMAKE_COMMAND} -DSOURCE=${PROJECT_SOURCE_DIR} -DFOLDER=${folder}
            -DPYTHON=${ALARMS_PYTHON3} -DTEACHER_ONLY=${teacher_only}
            -DCLASS_PAGES=${class_pages} -P ${PROJECT_SOURCE_DIR}/web/class_sources.cmake
    COMMENT "Writing the pupils' copy of the sources without any answer" VERBATIM)
endfunction()
