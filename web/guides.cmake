# The pages for a lesson, written from docs/ by web/guide.py, and who gets which. The pupils'
# site holds what the class may read; the teacher's material (the whole guide, with its
# explanations, and both answer sheets) is a bundle of its own, in HTML and PDF, made by the
# web build beside the site and by the release as alarms-VERSION-lehrkraefte.zip.
set(ALARMS_CLASS_PAGES lehrer arbeitsblatt code-aufgaben)
# One line, which tools/stages/release.sh reads too.
set(ALARMS_TEACHER_PAGES lehrer arbeitsblatt arbeitsblatt-loesungen code-aufgaben code-aufgaben-loesungen)
set(ALARMS_TEACHER_BUNDLE alarms-${PROJECT_VERSION}-lehrkraefte)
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
  set(${out} ${files} PARENT_SCOPE)
endfunction()
