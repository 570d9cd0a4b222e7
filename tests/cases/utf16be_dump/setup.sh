# UTF-16BE with its byte-order mark, LF line ends, a character beyond ASCII in the first line.
{ printf '\376\377'; sed -e '1s/^/\xc5/' dump.txt | iconv -f latin1 -t UTF-16BE; } >dump.utf16
mv dump.utf16 dump.txt
