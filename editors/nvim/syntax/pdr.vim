" README.PDR: the field titles after the five-space margin, and the verification stamp.
if exists("b:current_syntax")
  finish
endif
syntax match pdrTitle "^     :[A-Z0-9 ()/,.-]\+:"
syntax match pdrStamp "^:PDR  Program  Description  Record  Verified # :.*"
highlight default link pdrTitle Keyword
highlight default link pdrStamp Comment
let b:current_syntax = "pdr"
