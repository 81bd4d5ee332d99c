# Sourced by the benchmarks: median of the numbers on standard input, one per line (-1 for none).
median() { sort -n | awk '{a[NR]=$1} END {if (NR == 0) print -1; else print (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}'; }
