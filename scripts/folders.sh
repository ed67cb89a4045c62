# folders.sh: sourced by the checks, so that they read the same folders and the same files. Each
# source folder with the folders it may use (itself among them); the test and benchmark folders may
# use anything; the extensions of the C++ files that the checks read.
declare -A may_use=(
  [platform]="platform"
  [core]="core platform"
  [sync]="sync core platform"
  [zidaded]="zidaded sync core platform"
  [gui]="gui zidaded sync core platform"
  [app]="app gui zidaded sync core platform"
)
test_folders=(tests bench)
source_extensions=(cpp hpp h)
