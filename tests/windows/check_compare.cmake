# Controls of compare_outputs on outputs written here: each pair must be accepted or
# refused as stated, so that a fault of the comparison cannot pass a real
# difference between the hosts.
#   cmake -DCOMPARE=compare_outputs -DWORK_DIR=dir -P check_compare.cmake

cmake_minimum_required(VERSION 3.18)

file(MAKE_DIRECTORY "${WORK_DIR}")
set(failures "")

# compare(NAME VERDICT LINUX_LINE WINDOWS_LINE): VERDICT is 0 (accepted) or 1
# (refused), with the relative bounds wide:out2=2e-16 and wide:=1e-15 (on the lines
# labelled wide...), out1=5e-16, R=1e-16 and the unnamed bound 0.
function(compare name verdict linux windows)
  file(WRITE "${WORK_DIR}/${name}.linux" "${linux}\n")
  file(WRITE "${WORK_DIR}/${name}.windows" "${windows}\n")
  execute_process(COMMAND ${COMPARE} ${WORK_DIR}/${name}.linux ${WORK_DIR}/${name}.windows
                          wide:out2=2e-16 wide:=1e-15 out1=5e-16 R=1e-16
    OUTPUT_VARIABLE out RESULT_VARIABLE rc)
  if(NOT rc EQUAL verdict)
    set(failures "${failures}  ${name}: exit status ${rc}, not ${verdict}:\n${out}\n" PARENT_SCOPE)
  endif()
endfunction()

set(head "c: accepted created=2")
# Elements of an array take its name's bound; 0x1p+0 and 0x1.0000000000002p+0 are
# 2^-51 (4.4e-16) apart relative to the larger, 0x1.0000000000003p+0 6.7e-16.
compare(array_within 0 "${head} out1=double[1x2](0x1p+0 -inf)"
                       "${head} out1=double[1x2](0x1.0000000000002p+0 -inf)")
compare(array_beyond 1 "${head} out1=double[1x2](0x1p+0 0x1p+0)"
                       "${head} out1=double[1x2](0x1p+0 0x1.0000000000003p+0)")
# An array with no bound of its own, and a number after an array, take the unnamed
# bound 0.
compare(unnamed_array 1 "${head} out1=double[1x1](0x0p+0) out2=double[2x1](0x1p+0 nan)"
                        "${head} out1=double[1x1](0x0p+0) out2=double[2x1](0x1.0000000000001p+0 nan)")
compare(after_array 1 "${head} out1=double[1x1](0x0p+0) 0x1p+0"
                      "${head} out1=double[1x1](0x0p+0) 0x1.0000000000001p+0")
# A shape or a class that differs is a different line; -0 and +0 are 1 ulp apart.
compare(shape 1 "${head} out1=double[1x2](0x1p+0 0x1p+0)" "${head} out1=double[2x1](0x1p+0 0x1p+0)")
compare(signed_zero 0 "${head} out1=double[1x1](-0x0p+0) R=0x0p+0"
                      "${head} out1=double[1x1](0x0p+0) R=-0x0p+0")
compare(signed_zero_bits 1 "${head} out2=double[1x1](-0x0p+0)" "${head} out2=double[1x1](0x0p+0)")
# A line whose label begins with wide takes the bounds of wide..., its own name's
# first; another line, those of the names.
set(wide "wide_line: accepted created=2")
compare(label_any 0 "${wide} out1=double[1x1](0x1p+0) R=0x1p+0"
                    "${wide} out1=double[1x1](0x1.0000000000003p+0) R=0x1.0000000000003p+0")
compare(label_name 1 "${wide} out2=double[1x1](0x1p+0)" "${wide} out2=double[1x1](0x1.0000000000002p+0)")
compare(label_other 1 "${head} R=0x1p+0" "${head} R=0x1.0000000000001p+0")

if(failures)
  message(FATAL_ERROR "compare_outputs misjudged:\n${failures}")
endif()
