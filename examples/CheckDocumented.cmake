# Fails unless the file CODE appears whole in the document DOC.
file(READ ${DOC} document)
file(READ ${CODE} code)
string(FIND "${document}" "${code}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "${DOC} does not show ${CODE} as it is")
endif()
